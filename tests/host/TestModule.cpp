// TSTMOD.so, a tiny module for the host's own tests: it registers, reads two options, and
// reports every call the host makes (with the host state it sees) as text on the channel served.
#include "platform/host/BbsHost.h"

namespace {

constexpr int16_t MAX_TEST_CHANNELS = 64;

ModuleRecord record;
int16_t moduleNumber = -1;
MessageBlock messages = nullptr;
int16_t timerSeconds = 0;
bool announcesHangup[MAX_TEST_CHANNELS] = {};  // "announce": the hang-up is told to the others

void report(const char* event) {
    formatText("[%s ch=%d mod=%d sub=%d]", event, currentChannel, currentUser->moduleInEffect,
               currentUser->subState);
}

int16_t logonRoutine() {
    report("logon");
    sendOutput(currentChannel);
    return 0;
}

// What the channel served says goes to every other caller in the module, as a room's talk does.
void sendToOthers() {
    for (otherChannel = 0; otherChannel < channelCount; ++otherChannel) {
        if (otherChannel != currentChannel &&
            userTable[otherChannel].moduleInEffect == moduleNumber)
            sendOutput(otherChannel);
    }
    clearOutput();
}

void timerRoutine() {
    // currentUser must be usable in a timer even though no channel is served.
    formatText("[timer ch=%d user0=%d]", currentChannel,
               static_cast<int16_t>(currentUser == &userTable[0]));
    for (otherChannel = 0; otherChannel < channelCount; ++otherChannel) sendOutput(otherChannel);
}

int16_t inputRoutine() {
    selectMessages(messages);
    if (currentUser->subState == 0) {
        report("enter");
        formatText("[words=%d]", inputWordCount);
        currentUser->subState = 1;
    } else if (inputWordCount > 0 && sameText(inputWords[0], "quit")) {
        report("quit");
        sendOutput(currentChannel);
        restoreMessages();
        return 0;
    } else if (inputWordCount == 2 && sameText(inputWords[0], "timer")) {
        scheduleRoutine(textToInt(inputWords[1]), timerRoutine);
    } else if (inputWordCount == 2 && sameText(inputWords[0], "key")) {
        formatText("[key %s=%d]", inputWords[1], hasKey(inputWords[1]));
    } else if (inputWordCount > 0 && sameText(inputWords[0], "report")) {
        reportCallerPlace(currentChannel, "outside");
        reportBest("outsider", 1);
    } else if (inputWordCount > 0 && sameText(inputWords[0], "say")) {
        formatText("[said ch=%d]\r", currentChannel);
        sendToOthers();
        formatText("[sent]\r");
    } else if (inputWordCount > 0 && sameText(inputWords[0], "announce") &&
               currentChannel < MAX_TEST_CHANNELS) {
        announcesHangup[currentChannel] = true;
        formatText("[announce]");
    } else if (inputWordCount > 0 && sameText(inputWords[0], "sysop")) {
        formatText("[sysop=%d]", hasKeyOption(2));
    } else {
        int16_t words = inputWordCount;
        rejoinInput();
        formatMessage(10, words, inputWords[0]);
    }
    sendOutput(currentChannel);
    restoreMessages();
    return 1;
}

void hangupRoutine() {
    report("hangup");
    sendOutput(currentChannel);
    clearOutput();
    if (currentChannel < MAX_TEST_CHANNELS && announcesHangup[currentChannel]) {
        announcesHangup[currentChannel] = false;
        formatText("[left ch=%d]\r", currentChannel);
        sendToOthers();
    }
}

// The public status: each caller in the module by sub-state (and the channel served, which
// must be none), then reports past every bound: channels out of range, a long room name, twelve
// best entries. Its output is dropped by the host. Reports made outside it ("report") are ignored.
void publicStatusRoutine() {
    formatText("[status output]");
    for (int16_t c = 0; c < channelCount; ++c) {
        if (userTable[c].moduleInEffect == moduleNumber)
            reportCallerPlace(
                c, formatScratch("sub %d seen ch=%d", userTable[c].subState, currentChannel));
    }
    reportCallerPlace(channelCount, "nowhere");
    reportCallerPlace(NO_CHANNEL, "nowhere");
    reportRoom(7, "A room whose name goes on well past forty characters", 70000, 1);
    reportRoom(8, nullptr, -1, 0);
    for (int16_t rank = 0; rank < 12; ++rank)
        reportBest(formatScratch("player%d", rank), 100 - rank);
}

void shutdownRoutine() {
    consoleStatus("TSTMOD shutdown", formatScratch("%d", timerSeconds));
    closeMessageFile(messages);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void _INIT__TSTMODMOD() {
    copyTextBounded(record.description, moduleNameFromMdf("TSTMOD.MDF"), sizeof record.description);
    record.logon = logonRoutine;
    record.input = inputRoutine;
    record.status = defaultStatusRoutine;
    record.hangup = hangupRoutine;
    record.shutdown = shutdownRoutine;
    moduleNumber = registerModule(&record);
    registerPublicStatus(moduleNumber, publicStatusRoutine);
    messages = openMessageFile("TSTMOD.MCV");
    timerSeconds = numericOption(1, 0, 60);
    consoleStatus(formatScratch("TSTMOD%s Active", ""), longToText(moduleNumber));
    restoreMessages();
}
