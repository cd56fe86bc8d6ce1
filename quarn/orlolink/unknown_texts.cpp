// The texts a controller app shows for a song without tags, read from the localised
// "exception.ini". The music database stores the same texts in place of an empty album,
// artist or genre, so both sides name such songs alike.
#include "quarn/guiservices/text_res.h"
#include "quarn/orlolink/orlolink.h"

void bluetooth_orlo_unknown_texts(char16_t* text, char16_t* album, char16_t* artist,
                                  char16_t* genre) {
    struct row {
        const char* key;
        char16_t* buffer;
    };
    const row rows[] = {
        {"unknow_text", text},
        {"unknow_album", album},
        {"unknow_artist", artist},
        {"unknow_genre", genre},
    };
    for (const row& r : rows)
        if (r.buffer)
            qn_get_text_from_ini("exception.ini", r.key, r.buffer, ORLOLINK_UNKNOWN_CHARS);
}
