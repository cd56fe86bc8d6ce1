// Inside the engine library: the bytes of tag texts whose encoding the tag does not fix, by the
// player's key names ("TITLE", "ARTIST", "ALBUM", "GENRE", "ALBUMARTIST"), first value of each.
#pragma once

#include <map>
#include <string>

#include "engine/engine_private.h"

using tag_bytes = std::map<std::string, std::string>;

// A Vorbis comment block as FLAC and Ogg hold it (after any packet signature).
void read_vorbis_comment(const std::string& block, tag_bytes& out);
// The VORBIS_COMMENT block of a FLAC stream (behind an optional ID3v2 tag).
tag_bytes flac_comment_bytes(byte_source* source);
// The APE tag at the end of a file, before an optional ID3v1 tag. Items that claim to run past
// the tag end the reading.
tag_bytes ape_tag_bytes(byte_source* source);
// The texts of an ID3v1 tag (the last 128 bytes): title, artist and album.
tag_bytes id3v1_tag_bytes(byte_source* source);
// The LIST/INFO chunks of a RIFF file (a writer may leave more than one).
tag_bytes riff_info_bytes(byte_source* source);
