// The board's data directory, all that names its files: `bbshost init` makes it, `serve` runs in
// it (its working directory), the other commands open it. The quiz's own files in it (the room
// question files QZMOOT00.DAT .. QZMOOT09.DAT, the player file, the message file and the module
// description) are named by records/QuizFiles.h, which the module shares; the question-health
// file by platform/host/QuestionHealth.h; the account database by the setting accountsFile.
#pragma once

#include "records/QuizFiles.h"

#include <string>

namespace server {

// The board's settings: a folder is a board's data directory when it holds this file.
inline constexpr const char* CONFIG_FILE = "bbshost.toml";
// Locked by the board that serves the directory (DataDirectoryLock).
inline constexpr const char* DATA_DIRECTORY_LOCK_FILE = "bbshost.lock";
// The SSH host key (SshHostKey).
inline constexpr const char* SSH_HOST_KEY_FILE = "ssh_host_ed25519_key";
// The door socket, through which `bbshost door` brings callers of other boards.
inline constexpr const char* DOOR_SOCKET_NAME = "door.sock";
// Where the rooms' fetched questions came from, with the licence each source asks credit under
// (QuestionSources.h).
inline constexpr const char* QUESTION_SOURCES_FILE = "question-sources.json";
// The files the module reads, copied into the directory by init.
inline constexpr const char* MODULE_FILES[] = {MESSAGE_FILE_NAME, MODULE_DESCRIPTION_FILE_NAME};

// True when `dir` is a board's data directory (it holds CONFIG_FILE).
bool isBoardDirectory(const std::string& dir);
// The same, with the cause for a sysop when it is not: the folder and how to make one.
bool isBoardDirectory(const std::string& dir, std::string& cause);

}  // namespace server
