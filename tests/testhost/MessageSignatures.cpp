// The quiz module's messages and the kinds of their arguments, from the message tables of the
// module's behaviour: menus, rooms, question cycle, scoring, presence and the sysop editor.
#include "tests/testhost/MessageSignatures.h"

namespace testhost {

const std::map<int, std::string>& messageSignatures() {
    static const std::map<int, std::string> signatures = {
        {45, ""},              // logon notice
        {46, "dddd"},          // instructions: points after 0, 1, 2, 3+ hints
        {47, ""},              // after H, I and R
        {48, ""},              // menu head
        {49, "dsds"},          // game line: number, name, questions, description
        {50, "dsds"},          // game line, not available
        {51, ""},              // sysop line of the main menu
        {52, ""},              // main-menu prompt
        {53, ""},              // sysop-menu prompt
        {54, "d"},             // room to disable: highest number
        {55, "d"},             // room to enable
        {56, "d"},             // room to add questions to
        {57, "d"},             // room whose question is modified
        {58, "d"},             // number of the question to modify
        {59, ""},              // already disabled
        {60, ""},              // already enabled
        {61, "s"},             // disabled: room name
        {62, "s"},             // enabled: room name
        {63, ""},              // room number out of range
        {64, ""},              // game out of range or not enabled
        {65, ""},              // key lacking
        {66, ""},              // S without the sysop key
        {67, ""},              // already in that room
        {68, "s"},             // left the room: user-ID
        {70, "ss"},            // correct answer: user-ID, answer
        {71, "d"},             // points awarded
        {72, "ss"},            // room talk: user-ID, line
        {73, ""},              // after room talk
        {74, "s"},             // joined the room: user-ID
        {75, ""},              // "game" without one further word
        {76, "ds"},            // end of joining: room number, description
        {77, "s"},             // left the module: user-ID
        {78, ""},              // leaving the module
        {79, "dss"},           // display: number, question, hint mask
        {80, "dss"},           // answer given away: number, question, answer
        {81, "ddss"},          // hint: number, hints shown, question, hint mask
        {82, "dss"},           // new question: number, question, hint mask
        {83, ""},              // best list head
        {84, "sdddddddddds"},  // best list line: user-ID, ten room scores, total as text
        {85, ""},              // best list foot
        {86, "ds"},            // own score: room score, total as text
        {87, ""},              // no score yet
        {88, "s"},             // cheat: the answer
        {89, "d"},             // cheat refused: room number
        {90, "ds"},            // empty line: room number, description
        {91, ""},              // display with no open question
        {92, "ss"},            // force: question, answer
        {93, ""},              // force not allowed
        {94, ""},              // after force
        {95, ""},              // new question text prompt
        {96, ""},              // new answer prompt
        {97, ""},              // answer too long
        {98, ""},              // question too long
        {99, ""},              // question stored
        {100, "ds"},           // modify question: number, text in force
        {101, "ds"},           // modify answer: number, answer in force
        {102, ""},             // modified question stored
        {103, ""},             // no such question
        {104, ""},             // question number out of range
        {105, ""},             // best list empty
        {106, ""},             // main menu R
        {107, "s"},            // hung up: user-ID
        {108, "s"},            // who-is-here: the one other player
        {109, "s"},            // who-is-here: the last of several
        {112, ""},             // scan head
        {113, "sds"},          // scan line: user-ID, room number, room name
        {114, ""},             // scan foot
        {115, "ss"},           // yell: user-ID, line
        {116, ""},             // yell alone
    };
    return signatures;
}

}  // namespace testhost
