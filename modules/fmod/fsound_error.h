// Error codes of the sound module, as FSOUND_GetError reports them. The numbers are
// the ones the player's table of error texts is written for; keep them stable.
#pragma once

enum FSoundErrorE : int {
  FSOUND_ERR_NONE = 0,
  FSOUND_ERR_BUSY = 1,           // Init called twice without Close
  FSOUND_ERR_UNINITIALIZED = 2,  // a call that needs Init came first
  FSOUND_ERR_INIT = 3,           // no output device could be opened
  FSOUND_ERR_ALLOCATED = 4,
  FSOUND_ERR_PLAY = 5,
  FSOUND_ERR_OUTPUT_FORMAT = 6,
  FSOUND_ERR_COOPERATIVELEVEL = 7,
  FSOUND_ERR_CREATEBUFFER = 8,
  FSOUND_ERR_FILE_NOTFOUND = 9,
  FSOUND_ERR_FILE_FORMAT = 10,   // no decodable audio in the bytes
  FSOUND_ERR_FILE_BAD = 11,      // the file exists but cannot be read
  FSOUND_ERR_MEMORY = 12,
  FSOUND_ERR_VERSION = 13,
  FSOUND_ERR_INVALID_PARAM = 14,
  FSOUND_ERR_NO_EAX = 15,
  FSOUND_ERR_NO_EAX2 = 16,
  FSOUND_ERR_CHANNEL_ALLOC = 17,
  FSOUND_ERR_RECORD = 18,
  FSOUND_ERR_MEDIAPLAYER = 19,
};
