// The lines of a player in a game room: thirteen command words, answers and room talk.
#pragma once

// SUB_IN_GAME: runs the command named by the line's first word, or judges the line as an
// answer to the room's open question, or says it to the room. Only appends and sends to others.
void handleInGame();

// Gives the open question's answer away when option 11 allows it: message 92 to the room and
// to the player who forced, then 94 to that player; awards nothing.
void forceAnswer();
