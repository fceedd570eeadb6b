/* The prop plug-in interface of the Zorvan table client.
 *
 * A prop plug-in is a shared library, plugin/tools/libPropDll.so in the client's program folder.
 * The client loads it with dlopen when the player sits down at a table that allows props, looks up
 * one C symbol, ZORVAN_PLUGIN_ENTRY_NAME, and calls it once with the interface version the client
 * speaks. The entry returns a table of function pointers (ZvPluginApi) or NULL when it does not
 * speak that version; the client then plays without props. This header is all a plug-in needs:
 * plain C, no other Zorvan header, no toolkit.
 *
 * Conventions
 * - Every call comes from the client's one user-interface thread, never re-entered. Calls return
 *   quickly; a plug-in that needs time works between calls (the client polls it every 50 ms).
 * - Every member returns an int32_t. A negative value is an error: the client ignores it (traces
 *   it) and goes on as if the member had answered "no"/nothing. The meaning of the other values is
 *   given per member.
 * - Texts are GBK bytes with a length (ZvBytes), not zero-terminated. Arrays are a pointer and a
 *   count. Pictures are the bytes of a GIF file.
 * - Data a plug-in hands back through an out-structure (pointers in ZvBaoInfo, ZvScoreInfo,
 *   ZvSendItem) is owned by the plug-in and must stay valid until the plug-in's next call; the
 *   client copies what it keeps. The client checks every count against what it reads: an array
 *   shorter than a member documents is treated as missing.
 * - Screen positions: 0 is the own player at the bottom, 1 left, 2 top (partner), 3 right.
 *   Seat bits are 1, 2, 4, 8. Coordinates are pixels of the 1024 x 768 table; the client applies
 *   its layout factors.
 * - Packets are the 272-byte frames of the game protocol; byte 3 is the command.
 */
#ifndef ZORVAN_PLUGIN_H
#define ZORVAN_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZORVAN_PLUGIN_ABI_VERSION 1u
#define ZORVAN_PLUGIN_ENTRY_NAME "zorvan_plugin_entry"
#define ZORVAN_PLUGIN_PACKET_SIZE 272

typedef struct ZvBytes {
    const uint8_t* data;
    int32_t len;
} ZvBytes;

typedef struct ZvInts {
    const int32_t* data;
    int32_t count;
} ZvInts;

typedef struct ZvShorts {
    const int16_t* data;
    int32_t count;
} ZvShorts;

/* Initdll's arguments. */
typedef struct ZvInit {
    ZvBytes account;        /* the player's account */
    ZvBytes key;            /* the second command-line field */
    ZvBytes kind;           /* "DLL" */
    void* mainWindow;       /* opaque handle of the client's main window (may be NULL) */
    ZvBytes tag;            /* "varar" */
    const void* self;       /* the table the entry returned */
    int32_t layoutMode;     /* 1: the full 1024 x 768 table, 2: the reduced one (factor 0.78125) */
    int32_t pluginParam;    /* the fifteenth command-line field, a number */
} ZvInit;

/* GetBaoInfo's box data for the treasure-box game. Minimum counts the client reads: */
#define ZV_BAO_BOXES 15 /* boxPos: left of box i = data[i], top = data[i + 15]; 30 elements */
typedef struct ZvBaoInfo {
    ZvInts boxPos;       /* 30: lefts of boxes 0..14, then their tops */
    ZvInts centre;       /* 2: x, y of the point the boxes fly to and the prizes leave from */
    ZvInts prizeDest;    /* 8: x of position p = data[p], y = data[p + 4] */
    ZvInts labelAnchor;  /* 2: centre x and top of the count-up label */
    ZvShorts countUp;    /* 2: tick interval in ms (at least 10), number of ticks (at least 1) */
    ZvBytes boxPicture;  /* GIF: a closed box */
    ZvInts boxSize;      /* 2: width, height */
    ZvBytes prizePicture;/* GIF: the prize */
    ZvInts prizeSize;    /* 2: width, height */
} ZvBaoInfo;

/* GetScoreInfo's round results, by screen position. */
typedef struct ZvScoreInfo {
    /* Result lines joined by "|"; each line ends in 8 decimal digits, its colour 0xBBGGRR
     * (e.g. "宝箱奖励 20 金币00255255"). Shown on the score sheet and by the box game. */
    ZvBytes propText[4];
    double propCoins[4];  /* coins won by props this round */
    ZvBytes title[4];     /* a title shown before the count-up amount */
} ZvScoreInfo;

/* GetSendBuff's item: what the plug-in asks the client to do. */
enum {
    ZV_ITEM_TEXT = 0,    /* text: a line in the chat history and the ticker */
    ZV_ITEM_LABEL = 1,   /* text in the prop label; ints: width, height, left, top;
                          * ints2: timer ms, ticks to hide (both > 0 for a timed label), font size,
                          * colour 0xBBGGRR, alignment 0 left 1 right 2 centre */
    ZV_ITEM_PACKET = 2,  /* bytes: a 272-byte packet the client sends to the server */
    ZV_ITEM_CLICK = 3,   /* text: a position 1..3, act as a click on that player's avatar */
    ZV_ITEM_KEY = 4,     /* text: a key code, act as that key pressed on the table */
    ZV_ITEM_HOVER = 5,   /* text: a position 0..3, show that player's card */
    ZV_ITEM_FLIGHT = 6   /* picture flies from avatar ints[0] to avatar ints[1] (positions 0..3),
                          * sized ints[2] x ints[3]; ints2: steps, ms per step, ms shown at the end */
};
typedef struct ZvSendItem {
    int32_t type;
    ZvBytes picture;
    ZvBytes text;
    ZvBytes bytes;
    ZvInts ints;
    ZvInts ints2;
} ZvSendItem;

typedef struct ZvPluginApi {
    uint32_t abiVersion;  /* ZORVAN_PLUGIN_ABI_VERSION */
    uint32_t size;        /* sizeof(ZvPluginApi) as the plug-in was built */

    /* At the start: 1 to go on, 0 to stay unused at this table. */
    int32_t (*Initdll)(const ZvInit* init);
    /* After Initdll: 1 when out is filled and the treasure-box game plays at round ends. */
    int32_t (*GetBaoInfo)(ZvBaoInfo* out);
    /* A player with coins sits at position (0 = the own player). 0 stops the plug-in. */
    int32_t (*SetUserinfo)(ZvBytes nickname, ZvBytes account, int32_t seatBit, int32_t position,
                           int32_t creditNotZero, int32_t sex, ZvBytes title, ZvBytes avatar);
    int32_t (*ClearUser)(int32_t position);
    /* A packet for the plug-in: commands 44, 45, 46, every unknown command, chat-framed props. */
    int32_t (*Rec_MSG)(const uint8_t* packet, int32_t len);
    /* The round ended; the client asks for the score information next. */
    int32_t (*InitShowEnd)(void);
    /* Polled every 50 ms while a round end waits (30 s at most): 1 when out is filled. */
    int32_t (*GetScoreInfo)(ZvScoreInfo* out);
    /* 0 after the score sheet, 1 at a new deal. */
    int32_t (*InitShowNext)(int32_t on);
    /* Polled every 50 ms: the number of items waiting. */
    int32_t (*CheckSendBuff)(void);
    /* The next waiting item into out; 1 when there was one. */
    int32_t (*GetSendBuff)(ZvSendItem* out);
    /* (3, 1) connected, (3, 0) connection lost, (1, on) prompt sounds switched. */
    int32_t (*rec_state)(int32_t code, int32_t on);
    /* F1..F6 pressed (112..117). */
    int32_t (*SetKeyDown)(int32_t keyCode);
    /* 0 the bank button was clicked, 2 a table window opened or closed. */
    int32_t (*setbankstate)(int32_t state);
    /* (1, 1) the boxes open, (1, 0) the count-up ended. */
    int32_t (*ShowGif)(int32_t which, int32_t on);
    /* The main window moved or changed size. */
    int32_t (*FixBuffPos)(void);
    /* Before leaving the table (0). */
    int32_t (*UpdataMyProp)(int32_t on);
    /* Shut down: 0 on request, 1 at the program's end. No call follows but a new Initdll. */
    int32_t (*InitExit)(int32_t how);
    /* The player clicked the avatar of position 0..3 (for props given to a player). */
    int32_t (*ClickUser)(int32_t position);
} ZvPluginApi;

/* The one exported symbol: returns the table, or NULL for another hostAbiVersion. */
typedef const ZvPluginApi* (*ZvPluginEntry)(uint32_t hostAbiVersion);

#ifdef __cplusplus
}
#endif

#endif /* ZORVAN_PLUGIN_H */
