// The fixed SQL texts of the music database, one numbered table: 0..25 build the schema, 27..54
// add the later columns, 56..261 are prepared once at open and reused by every operation. Values
// are always bound; every LIKE that takes a bound value carries an ESCAPE clause so a name
// holding '%' or '_' matches only itself (callers escape with qn_music_db_like_escape).
#include <iterator>

#include "musicdb/musicdb.h"

// A value bound here is a pattern, so each '%', '_' and '^' in it needs a '^' in front: the name
// 50%_a goes in as 50^%^_a. A stray '^' is swallowed as well, since the pattern a^b matches the
// text ab. Entries that compare with '=' take the plain value, and there an escaped 50^% would not
// equal a stored 50%, so look at the entry's form before binding. The macro starts without a
// space, so the text in front of it has to end in one.
#define LIKE_P "like ? ESCAPE '^'"
// The position of each column matters as much as its name: read_media_record reads a SELECT * row
// by index, with year at 6, character at 13 and track_peak at 24, so a column put in the middle
// would shift every later field. New columns belong at the end. quality is TEXT although an
// integer is bound to it: the class 2 with the MQA flag is 2 | 0x10 = 18, stored as the text 18
// and turned back into 18 by sqlite3_column_int. The text ends in a comma because the key or
// further columns must follow.
#define MEDIA_COLUMNS_DEF                                                                        \
    "(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE NOCASE,album TEXT COLLATE NOCASE,"       \
    "artist TEXT COLLATE NOCASE,genre TEXT COLLATE NOCASE,year INT,dis_id INT,ck_id INT,"        \
    "has_child_file INT,begin_time INT,end_time INT,cue_id INT,character TEXT COLLATE NOCASE,"   \
    "size INT,sample_rate INT,bit_rate INT,bit INT,channel INT,format INT,quality TEXT COLLATE " \
    "NOCASE,album_pic_path TEXT COLLATE NOCASE,lrc_path TEXT COLLATE NOCASE,track_gain REAL,"    \
    "track_peak REAL,"
// Rows may share a path as long as id or cue_id differs. path compares without case through its
// NOCASE column, so two spellings of a path that differ just in ASCII case collide when the other
// two values match. SQLite treats NULLs in such a key as distinct, so a row without a cue_id never
// collides. The key is no INTEGER PRIMARY KEY, so the table keeps a separate rowid, which several
// entries use for paging and deleting. The closing parenthesis ends the whole CREATE statement.
#define MEDIA_KEY "PRIMARY KEY(id, path, cue_id))"
// The argument must be a string literal, since the preprocessor output is joined by literal
// concatenation, and the column text brings its own opening parenthesis. This makes 25 columns;
// ctime and mtime come from the ALTER entries afterwards. IF NOT EXISTS leaves a table of an older
// shape as it is, so a changed definition reaches new files but not existing ones; those need an
// ALTER entry too.
#define CREATE_MEDIA(t) "CREATE TABLE IF NOT EXISTS " t MEDIA_COLUMNS_DEF MEDIA_KEY
// These 27 names follow the order in which the record is bound: parameters 1 to 25 come from
// bind_media_columns, then 26 is ctime and 27 is mtime. The same list is the column list of an
// INSERT and the select list of SEARCH_FROM, so a change of order here affects the binding and the
// search copy together.
#define MEDIA_COLUMNS                                                                       \
    "id,path,name,album,artist,genre,year,dis_id,ck_id,has_child_file,begin_time,end_time," \
    "cue_id,character,size,sample_rate,bit_rate,bit,channel,format,quality,album_pic_path," \
    "lrc_path,track_gain,track_peak,ctime,mtime"
// There must be one mark for each name in MEDIA_COLUMNS, or SQLite refuses to prepare the
// statement. Marks are numbered from 1 and columns from 0, so character, column 13, is parameter
// 14, and format, column 19, is parameter 20.
#define VALUES_27 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
// A plain INSERT refuses a second row with the same key and keeps the first one; step_media_row
// reports that as -1 without logging it. Because the columns are named, ctime and mtime must
// already exist when the statement is prepared, so the ALTER entries of the table have to run
// first.
#define INSERT_MEDIA(t) "INSERT INTO " t "( " MEDIA_COLUMNS ") " VALUES_27
// SQLite has no IF NOT EXISTS for a column, so on a file that already has it this statement fails
// with a duplicate column error and changes nothing. Whoever runs these entries must take that
// error as normal on a second open. The column is appended last, which keeps the indexes of the
// older ones, and existing rows hold NULL in it, which sqlite3_column_int returns as 0.
#define ALTER(t, c) "alter table " t " add column " c " INT"
// One use yields two array elements, so it takes two entry numbers: the use at 27 fills 27 and 28,
// and the next begins at 29. Parentheses around the pair would turn the comma into an operator and
// drop the first text. ctime must come before mtime, giving the media tables columns 25 and 26 in
// the same order, because the SELECT * copies between tables match columns by position.
#define ALTER_TIMES(t) ALTER(t, "ctime"), ALTER(t, "mtime")
// Plain white space between column definitions, with no effect on the columns; SQLite keeps it in
// the CREATE text stored in sqlite_master.
#define TABS6 "\t\t\t\t\t\t"
// SEARCH_TABLE is named without a column list, so values land by position: the 25 created columns,
// then ctime and mtime from its own ALTER entries. The bound pattern is tested against the index
// letter, not the name. A row whose key is already in SEARCH_TABLE makes the whole statement fail
// and none of its rows stay, so results of an earlier search should be cleared first with entry
// 73.
#define SEARCH_FROM(t)                                          \
    "INSERT INTO SEARCH_TABLE SELECT " MEDIA_COLUMNS " FROM " t \
    " WHERE rowid in(select rowid from " t " WHERE character " LIKE_P " )"
// The table goes in without its suffix: ("ALBUM", "album") selects id,album,album from
// ALBUM_TABLE. The category name thus fills both path and name, while the columns not listed stay
// NULL and their integers read back as 0. With cue_id NULL the key cannot reject a repeat, so
// running it twice without clearing SEARCH_TABLE gives each hit twice.
#define SEARCH_NAMES(t, c)                                                  \
    "INSERT INTO SEARCH_TABLE (id,path,name) SELECT id," c "," c " FROM " t \
    "_TABLE WHERE "                                                         \
    "rowid in(select rowid from " t "_TABLE WHERE character " LIKE_P " )"
// Lists the category names that no media row uses: with albums A and B in ALBUM_TABLE and songs of
// A alone, it returns B. It deletes nothing, unlike entries 113 to 115, which remove such names
// from the second set of tables directly. The media column must hold no NULL, because NOT IN
// against a set containing NULL is never true and the list would come back empty.
#define ORPHANS(t, c)                                                                    \
    "SELECT " c " from " t "_TABLE where \t" t "_TABLE." c " not in (SELECT DISTINCT " c \
    " from MEDIA_TABLE)"

namespace {

// The position is the statement's identity, so a text added or removed in the middle renumbers all
// later ones. Entries 92 to 95 and 97 to 99 copy the second tables in pinyin order, so rowids
// follow that order and paging needs no sort; the pinyin collation must be registered before they
// are prepared. Entries 110 to 112 drop a category when its song count is 1, so they must run
// before 109 deletes that song, and they take the name twice. After 57 to 60 drop tables, their
// CREATE and ALTER entries must run again before use.
constexpr const char* kSql[] = {
    /* 0 */ CREATE_MEDIA("MEDIA_TABLE"),
    CREATE_MEDIA("MEDIA2_TABLE"),
    CREATE_MEDIA("MEDIA3_TABLE"),
    "CREATE TABLE IF NOT EXISTS ALBUM_TABLE(id INT, album TEXT COLLATE NOCASE,character TEXT "
    "COLLATE NOCASE, cn INT, PRIMARY KEY(album))",
    "CREATE TABLE IF NOT EXISTS ARTIST_TABLE(id INT, artist TEXT COLLATE NOCASE,character TEXT "
    "COLLATE NOCASE, cn INT, PRIMARY KEY(artist))",
    /* 5 */
    "CREATE TABLE IF NOT EXISTS GENRE_TABLE( id INT,genre TEXT COLLATE NOCASE,character TEXT "
    "COLLATE NOCASE, cn INT, PRIMARY KEY(genre))",
    CREATE_MEDIA("COLLECT_TABLE"),
    CREATE_MEDIA("COLLECT_OPERATE_TABLE"),
    CREATE_MEDIA("HISTORY_TABLE"),
    "CREATE TABLE IF NOT EXISTS VERSION_TABLE( version_id INT,PRIMARY KEY(version_id))",
    /* 10 */ "CREATE TABLE IF NOT EXISTS COUNT_TABLE( cn INT)",
    "CREATE TABLE IF NOT EXISTS ALBUM2_TABLE(id INT,album TEXT COLLATE NOCASE,character TEXT "
    "COLLATE NOCASE, cn INT,  PRIMARY KEY(album))",
    "CREATE TABLE IF NOT EXISTS ARTIST2_TABLE(id INT,artist TEXT COLLATE NOCASE,character TEXT "
    "COLLATE NOCASE,cn INT, PRIMARY KEY(artist))",
    "CREATE TABLE IF NOT EXISTS GENRE2_TABLE(id INT,genre TEXT COLLATE NOCASE,character TEXT "
    "COLLATE NOCASE,cn INT, PRIMARY KEY(genre))",
    CREATE_MEDIA("SEARCH_TABLE"),
    /* 15 */
    "CREATE TABLE IF NOT EXISTS M3U_TABLE(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE "
    "NOCASE,character TEXT COLLATE NOCASE,PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS PLAYLIST_TABLE(id INT,path TEXT COLLATE NOCASE,name TEXT COLLATE "
    "NOCASE,character TEXT COLLATE NOCASE,cn INT, PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS MANAGER_TABLE(id INT,path TEXT COLLATE NOCASE,count INT,"
    "music_count INT,dir_count INT,m3u_count INT, PRIMARY KEY(path))",
    "CREATE TABLE IF NOT EXISTS STEP_TABLE(date_col TEXT COLLATE NOCASE, step INT, PRIMARY "
    "KEY(date_col))",
    "CREATE TABLE IF NOT EXISTS CTIME_TABLE(media_id INT, PRIMARY KEY(media_id))",
    /* 20 */ "CREATE TABLE IF NOT EXISTS MTIME_TABLE(media_id INT, PRIMARY KEY(media_id))",
    "CREATE TABLE IF NOT EXISTS SORT_TABLE(s_id INT, PRIMARY KEY(s_id))",
    "CREATE TABLE IF NOT EXISTS FORMAT_TABLE( id INT, format TEXT COLLATE NOCASE, character TEXT "
    "COLLATE NOCASE, cn INT, PRIMARY KEY(format))",
    "CREATE TABLE IF NOT EXISTS FORMAT2_TABLE( id INT, format TEXT COLLATE NOCASE, character "
    "TEXT COLLATE NOCASE, cn INT, PRIMARY KEY(format))",
    "CREATE TABLE IF NOT EXISTS RECENT_TABLE" MEDIA_COLUMNS_DEF "ctime INT,mtime INT," MEDIA_KEY,
    /* 25 */
    "CREATE TABLE IF NOT EXISTS INFO_TABLE(id INT, released_at INT, " TABS6
    "artists TEXT COLLATE NOCASE, " TABS6 "album_id TEXT COLLATE NOCASE, " TABS6
    "album_description TEXT COLLATE NOCASE, PRIMARY KEY(id))",
    "",
    /* 27 */ ALTER_TIMES("MEDIA_TABLE"),
    ALTER_TIMES("MEDIA2_TABLE"),
    ALTER_TIMES("MEDIA3_TABLE"),
    ALTER_TIMES("COLLECT_TABLE"),
    ALTER_TIMES("ALBUM_TABLE"),
    ALTER_TIMES("ALBUM2_TABLE"),
    ALTER_TIMES("ARTIST_TABLE"),
    ALTER_TIMES("ARTIST2_TABLE"),
    ALTER_TIMES("GENRE_TABLE"),
    ALTER_TIMES("GENRE2_TABLE"),
    /* 47 */ ALTER_TIMES("COLLECT_OPERATE_TABLE"),
    ALTER_TIMES("HISTORY_TABLE"),
    ALTER_TIMES("SEARCH_TABLE"),
    /* 53 */ ALTER("ALBUM_TABLE", "mqa"),
    ALTER("ALBUM2_TABLE", "mqa"),
    /* 55 */ "",
    "DELETE FROM MEDIA2_TABLE",
    "DROP TABLE IF EXISTS FORMAT2_TABLE",
    "DROP TABLE IF EXISTS ALBUM2_TABLE",
    "DROP TABLE IF EXISTS ARTIST2_TABLE",
    /* 60 */ "DROP TABLE IF EXISTS GENRE2_TABLE",
    "",
    "DELETE FROM MEDIA_TABLE",
    "DELETE FROM MEDIA2_TABLE",
    "DELETE FROM MEDIA3_TABLE",
    /* 65 */ "DELETE FROM ALBUM_TABLE",
    "DELETE FROM ARTIST_TABLE",
    "DELETE FROM GENRE_TABLE",
    "DELETE FROM COUNT_TABLE",
    "DELETE FROM ALBUM2_TABLE",
    /* 70 */ "DELETE FROM ARTIST2_TABLE",
    "DELETE FROM GENRE2_TABLE",
    "DELETE FROM COLLECT_OPERATE_TABLE",
    "DELETE FROM SEARCH_TABLE",
    "DELETE FROM M3U_TABLE",
    /* 75 */ "DELETE FROM FORMAT_TABLE",
    "DELETE FROM FORMAT2_TABLE",
    "DELETE FROM CTIME_TABLE",
    "DELETE FROM MTIME_TABLE",
    "DELETE FROM SORT_TABLE",
    /* 80 */ "",
    INSERT_MEDIA("MEDIA2_TABLE"),
    INSERT_MEDIA("MEDIA3_TABLE"),
    "INSERT INTO ALBUM2_TABLE(album, id, character, cn,ctime,mtime,mqa) VALUES (?,?,?,1,?,?,?)",
    "INSERT INTO ARTIST2_TABLE(artist, id, character, cn,ctime,mtime) VALUES (?,?,?,1,?,?)",
    /* 85 */
    "INSERT INTO GENRE2_TABLE(genre, id, character, cn,ctime,mtime) VALUES (?,?,?,1,?,?)",
    INSERT_MEDIA("COLLECT_TABLE"),
    INSERT_MEDIA("COLLECT_OPERATE_TABLE"),
    "INSERT INTO COLLECT_TABLE SELECT * FROM COLLECT_OPERATE_TABLE",
    "INSERT INTO M3U_TABLE(id, path, name, character) VALUES (?,?,?,?)",
    /* 90 */ "INSERT INTO PLAYLIST_TABLE(id, path, name, character, cn) VALUES (?,?,?,?, 0)",
    "INSERT INTO VERSION_TABLE(version_id) VALUES (?)",
    "INSERT INTO MEDIA_TABLE SELECT * FROM MEDIA2_TABLE WHERE has_child_file = 0 ORDER BY name "
    "COLLATE pinyin",
    "INSERT INTO MEDIA_TABLE SELECT * FROM MEDIA2_TABLE WHERE has_child_file = 1 ORDER BY path "
    "COLLATE pinyin,cue_id",
    "INSERT INTO MEDIA_TABLE SELECT * FROM MEDIA2_TABLE WHERE has_child_file = 2 ORDER BY path "
    "COLLATE pinyin,ck_id",
    /* 95 */ "INSERT INTO MEDIA_TABLE SELECT * FROM MEDIA2_TABLE ORDER BY name COLLATE pinyin",
    "INSERT INTO COUNT_TABLE (cn) VALUES (?)",
    "INSERT INTO ALBUM_TABLE SELECT * FROM ALBUM2_TABLE ORDER BY album COLLATE pinyin",
    "INSERT INTO ARTIST_TABLE SELECT * FROM ARTIST2_TABLE ORDER BY artist COLLATE pinyin",
    "INSERT INTO GENRE_TABLE SELECT * FROM GENRE2_TABLE ORDER BY genre COLLATE pinyin",
    /* 100 */ "INSERT INTO HISTORY_TABLE (" MEDIA_COLUMNS ") " VALUES_27,
    "INSERT INTO CTIME_TABLE SELECT id FROM MEDIA_TABLE ORDER BY ctime asc",
    "INSERT INTO MTIME_TABLE SELECT id FROM MEDIA_TABLE ORDER BY mtime asc",
    INSERT_MEDIA("RECENT_TABLE"),
    "DELETE FROM MEDIA2_TABLE WHERE path = ? AND has_child_file = 0",
    /* 105 */ "DELETE FROM MEDIA3_TABLE WHERE path = ? AND has_child_file = 0",
    "DELETE FROM GENRE_TABLE WHERE genre " LIKE_P,
    "DELETE FROM ARTIST_TABLE WHERE artist " LIKE_P,
    "DELETE FROM ALBUM_TABLE WHERE album " LIKE_P,
    "DELETE FROM MEDIA_TABLE WHERE path = ? AND cue_id = ?",
    /* 110 */
    "DELETE FROM ARTIST_TABLE where(artist = ? AND (select count(id) from MEDIA_TABLE WHERE "
    "artist = ? ) = 1)",
    "DELETE FROM ALBUM_TABLE where(album = ? AND (select count(id) from MEDIA_TABLE WHERE "
    "album = ? ) = 1)",
    "DELETE FROM GENRE_TABLE where(genre = ? AND (select count(id) from MEDIA_TABLE WHERE "
    "genre = ? ) = 1)",
    "DELETE FROM ARTIST2_TABLE WHERE artist not in (SELECT DISTINCT artist from MEDIA2_TABLE)",
    "DELETE FROM ALBUM2_TABLE WHERE album not in (SELECT DISTINCT album from MEDIA2_TABLE)",
    /* 115 */
    "DELETE FROM GENRE2_TABLE WHERE genre not in (SELECT DISTINCT genre from MEDIA2_TABLE)",
    "DELETE FROM COLLECT_TABLE",
    "DELETE FROM COLLECT_TABLE WHERE path " LIKE_P " AND cue_id = ?",
    "DELETE FROM COLLECT_OPERATE_TABLE WHERE path " LIKE_P " AND cue_id = ?",
    "DELETE FROM HISTORY_TABLE",
    /* 120 */ "DELETE FROM HISTORY_TABLE WHERE path " LIKE_P " AND cue_id = ? ",
    "DELETE FROM HISTORY_TABLE WHERE rowid in (SELECT rowid FROM HISTORY_TABLE limit ? offset ?)",
    "DELETE FROM CTIME_TABLE WHERE media_id = ?",
    "DELETE FROM MTIME_TABLE WHERE media_id = ?",
    "DELETE FROM SORT_TABLE WHERE s_id = ?",
    /* 125 */ "DELETE FROM RECENT_TABLE",
    "SELECT COUNT(id) FROM MEDIA_TABLE",
    "SELECT * FROM MEDIA_TABLE WHERE id = ?",
    "SELECT * FROM MEDIA_TABLE limit ? offset ?",
    "SELECT * FROM MEDIA2_TABLE limit ? offset ?",
    /* 130 */
    "SELECT * FROM MEDIA_TABLE WHERE rowid IN(SELECT rowid FROM MEDIA_TABLE ORDER BY rowid desc "
    "limit ? offset ?)",
    "SELECT * FROM MEDIA2_TABLE WHERE rowid IN(SELECT rowid FROM MEDIA_TABLE ORDER BY rowid desc "
    "limit ? offset ?)",
    "SELECT id,genre,artist,album FROM MEDIA2_TABLE WHERE path " LIKE_P " AND has_child_file = 0",
    "SELECT COUNT(id) FROM MEDIA_TABLE WHERE genre = ?",
    "SELECT COUNT(id) FROM MEDIA_TABLE WHERE artist = ?",
    /* 135 */ "SELECT COUNT(id) FROM MEDIA_TABLE WHERE album = ?",
    "SELECT COUNT(id) FROM ARTIST_TABLE",
    "SELECT COUNT(id) FROM ALBUM_TABLE",
    "SELECT COUNT(id) FROM GENRE_TABLE",
    "SELECT cn FROM COUNT_TABLE limit ? offset ?",
    /* 140 */ "SELECT * FROM ARTIST_TABLE limit ? offset ?",
    "SELECT * FROM ALBUM_TABLE limit ? offset ?",
    "SELECT * FROM GENRE_TABLE limit ? offset ?",
    "SELECT artist,album,genre FROM MEDIA_TABLE WHERE path " LIKE_P " AND cue_id = ?",
    "SELECT * FROM COLLECT_TABLE limit ? offset ?",
    /* 145 */ "SELECT * FROM COLLECT_OPERATE_TABLE",
    "SELECT * FROM M3U_TABLE limit ? offset ?",
    "SELECT COUNT(id) FROM M3U_TABLE",
    "SELECT * FROM PLAYLIST_TABLE limit ? offset ?",
    "SELECT COUNT(id) FROM PLAYLIST_TABLE",
    /* 150 */
    "SELECT DISTINCT album FROM MEDIA_TABLE WHERE artist " LIKE_P " ORDER BY album collate pinyin",
    "SELECT DISTINCT album FROM MEDIA_TABLE WHERE genre " LIKE_P " ORDER BY album collate pinyin",
    "SELECT COUNT(id) FROM COLLECT_TABLE",
    "SELECT * FROM HISTORY_TABLE ORDER BY rowid DESC limit ? offset ? ",
    "SELECT COUNT(id) FROM HISTORY_TABLE",
    /* 155 */
    "SELECT id FROM HISTORY_TABLE where path " LIKE_P " AND cue_id = ? COLLATE NOCASE",
    "SELECT path from MEDIA2_TABLE where path " LIKE_P " and has_child_file = 0",
    "SELECT path from MEDIA3_TABLE where path " LIKE_P " and has_child_file = 0",
    "UPDATE MEDIA2_TABLE SET path = ? where path " LIKE_P " and has_child_file = 1",
    "UPDATE MEDIA3_TABLE SET path = ? where path " LIKE_P " and has_child_file = 1",
    /* 160 */ "UPDATE COUNT_TABLE SET cn = ? WHERE rowid = ?",
    "UPDATE MEDIA2_TABLE SET genre = ?, size =?, sample_rate = ?, bit_rate = ?,\tbit = ?, "
    "channel = ?, format = ?, quality= ? \tWHERE path = ? ",
    SEARCH_FROM("MEDIA_TABLE"),
    SEARCH_FROM("MEDIA2_TABLE"),
    SEARCH_FROM("COLLECT_TABLE"),
    /* 165 */ SEARCH_NAMES("ALBUM", "album"),
    SEARCH_NAMES("ARTIST", "artist"),
    SEARCH_NAMES("GENRE", "genre"),
    SEARCH_FROM("HISTORY_TABLE"),
    "SELECT * FROM SEARCH_TABLE WHERE rowid IN(SELECT rowid FROM SEARCH_TABLE limit ? offset ?)",
    /* 170 */ "SELECT COUNT(id) FROM SEARCH_TABLE",
    "DELETE FROM MEDIA_TABLE where path " LIKE_P,
    "DELETE FROM HISTORY_TABLE where path " LIKE_P,
    "DELETE FROM COLLECT_TABLE where path " LIKE_P,
    ORPHANS("ARTIST", "artist"),
    /* 175 */ ORPHANS("ALBUM", "album"),
    ORPHANS("GENRE", "genre"),
    "SELECT count(DISTINCT artist) FROM MEDIA_TABLE",
    "SELECT count(DISTINCT album) FROM MEDIA_TABLE",
    "SELECT count(DISTINCT genre) FROM MEDIA_TABLE",
    /* 180 */
    "SELECT count(id) FROM MEDIA_TABLE WHERE path like '%.iso' or path like '%.dsd' or path "
    "like '%.dsf'",
    "UPDATE ALBUM_TABLE SET cn = ? WHERE album = ?",
    "UPDATE ARTIST_TABLE SET cn = ? WHERE artist = ?",
    "UPDATE GENRE_TABLE SET cn = ? WHERE genre = ?",
    "SELECT cn FROM ALBUM_TABLE WHERE album " LIKE_P,
    /* 185 */ "SELECT cn FROM ARTIST_TABLE WHERE artist " LIKE_P,
    "SELECT cn FROM GENRE_TABLE WHERE genre " LIKE_P,
    "UPDATE ALBUM2_TABLE SET cn = ? WHERE album = ?",
    "UPDATE ARTIST2_TABLE SET cn = ? WHERE artist = ?",
    "UPDATE GENRE2_TABLE SET cn = ? WHERE genre = ?",
    /* 190 */ "SELECT cn FROM ALBUM2_TABLE WHERE album " LIKE_P,
    "SELECT cn FROM ARTIST2_TABLE WHERE artist " LIKE_P,
    "SELECT cn FROM GENRE2_TABLE WHERE genre " LIKE_P,
    "DELETE FROM MEDIA_TABLE WHERE album " LIKE_P,
    "DELETE FROM MEDIA_TABLE WHERE artist " LIKE_P,
    /* 195 */ "DELETE FROM MEDIA_TABLE WHERE genre " LIKE_P,
    "DELETE FROM MEDIA_TABLE WHERE artist " LIKE_P " and album " LIKE_P,
    "DELETE FROM MEDIA_TABLE WHERE genre " LIKE_P " and album " LIKE_P,
    "SELECT COUNT(id) FROM MEDIA_TABLE WHERE artist " LIKE_P " and album " LIKE_P,
    "SELECT COUNT(id) FROM MEDIA_TABLE WHERE genre " LIKE_P " and album " LIKE_P,
    /* 200 */ "SELECT MAX(id) FROM PLAYLIST_TABLE",
    "SELECT id FROM PLAYLIST_TABLE WHERE path " LIKE_P,
    "DELETE FROM PLAYLIST_TABLE WHERE path " LIKE_P,
    "SELECT id FROM MANAGER_TABLE WHERE path = ?",
    "INSERT INTO MANAGER_TABLE(id, path, count, music_count, dir_count, m3u_count) VALUES "
    "(?,?,?,?,?,?)",
    /* 205 */ "SELECT * FROM MANAGER_TABLE WHERE path = ?",
    "SELECT * FROM MANAGER_TABLE WHERE id = ?",
    "DELETE FROM MANAGER_TABLE WHERE path " LIKE_P,
    "DELETE FROM MANAGER_TABLE WHERE id = ?",
    "SELECT MAX(id) FROM MANAGER_TABLE",
    /* 210 */ "SELECT count(id) FROM MANAGER_TABLE",
    "SELECT id, path FROM MANAGER_TABLE",
    "UPDATE MANAGER_TABLE SET count = ?, music_count = ? WHERE id = ?",
    "UPDATE MANAGER_TABLE SET count = ?, dir_count = ? WHERE id = ?",
    "UPDATE MANAGER_TABLE SET count = ?, m3u_count = ? WHERE id = ?",
    /* 215 */ "SELECT * FROM MEDIA_TABLE WHERE path = ? and cue_id = ?",
    "SELECT * FROM HISTORY_TABLE WHERE path = ? and cue_id = ?",
    "SELECT * FROM COLLECT_TABLE WHERE path = ? and cue_id = ?",
    "INSERT INTO SEARCH_TABLE SELECT * FROM MEDIA_TABLE WHERE rowid in(select rowid from "
    "MEDIA_TABLE WHERE name " LIKE_P ")",
    "INSERT INTO SEARCH_TABLE(id, name, ck_id) SELECT id,artist,cn from ARTIST_TABLE WHERE "
    "artist " LIKE_P,
    /* 220 */
    "INSERT INTO SEARCH_TABLE(id, name, ck_id) SELECT id,album,cn from ALBUM_TABLE WHERE "
    "album " LIKE_P,
    "INSERT INTO SEARCH_TABLE(id, name, ck_id) SELECT id,genre,cn from GENRE_TABLE  WHERE "
    "genre " LIKE_P,
    "SELECT count(id) FROM MEDIA_TABLE WHERE character >= ? AND character < ?",
    "SELECT count(id) FROM ARTIST_TABLE WHERE character >= ? AND character < ?",
    "SELECT count(id) FROM ALBUM_TABLE WHERE character >= ? AND character < ?",
    /* 225 */ "SELECT count(id) FROM MEDIA_TABLE WHERE character > ?",
    "SELECT count(id) FROM ARTIST_TABLE WHERE character > ?",
    "SELECT count(id) FROM ALBUM_TABLE WHERE character > ?",
    "SELECT count(id) FROM MEDIA_TABLE WHERE character = ?",
    "SELECT count(id) FROM ARTIST_TABLE WHERE character = ?",
    /* 230 */ "SELECT count(id) FROM ALBUM_TABLE WHERE character = ?",
    "SELECT id FROM ALBUM_TABLE WHERE album = ?",
    "SELECT id FROM ARTIST_TABLE WHERE artist = ?",
    "SELECT id FROM GENRE_TABLE WHERE genre = ?",
    "INSERT INTO STEP_TABLE(date_col, step) VALUES (?,?)",
    /* 235 */ "UPDATE STEP_TABLE SET step = ? WHERE date_col = ?",
    "SELECT * FROM STEP_TABLE ORDER BY date_col desc limit ? offset ?",
    "SELECT * FROM STEP_TABLE WHERE date_col " LIKE_P " ORDER BY date_col desc limit ? offset ?",
    "SELECT count(*) FROM STEP_TABLE",
    "SELECT count(*) FROM STEP_TABLE WHERE date_col " LIKE_P,
    /* 240 */ "SELECT max(date_col) FROM STEP_TABLE limit ? offset ?",
    "SELECT * FROM FORMAT_TABLE",
    "UPDATE FORMAT_TABLE SET cn = ? WHERE format = ?",
    "INSERT INTO FORMAT2_TABLE (id, format, character, cn) VALUES (?,?,?,1)",
    "SELECT count(id) FROM FORMAT_TABLE",
    /* 245 */ "DELETE FROM FORMAT_TABLE WHERE format " LIKE_P,
    "SELECT count(id) FROM MEDIA_TABLE WHERE path " LIKE_P,
    "SELECT count(*) FROM CTIME_TABLE",
    "SELECT count(*) FROM MTIME_TABLE",
    "SELECT * FROM RECENT_TABLE ORDER BY mtime desc limit ? offset ?",
    /* 250 */
    "DELETE FROM RECENT_TABLE WHERE rowid in (SELECT rowid FROM RECENT_TABLE limit ? offset ?)",
    "SELECT COUNT(id) FROM RECENT_TABLE",
    "DELETE FROM RECENT_TABLE WHERE path " LIKE_P " AND cue_id = ? ",
    "DELETE FROM INFO_TABLE",
    "INSERT INTO INFO_TABLE (id, released_at, artists, album_id, album_description) VALUES "
    "(?,?,?,?,?)",
    /* 255 */ "SELECT * FROM INFO_TABLE WHERE id = ?",
    // The scan's own statements: category counts raised by '=' on the NOCASE key (a LIKE with a
    // bound pattern is planned anew on every step), the album MQA flag, the file stamps that
    // let an update keep the rows of unchanged files.
    /* 256 */ "UPDATE ALBUM2_TABLE SET cn = cn + 1 WHERE album = ?",
    "UPDATE ARTIST2_TABLE SET cn = cn + 1 WHERE artist = ?",
    "UPDATE GENRE2_TABLE SET cn = cn + 1 WHERE genre = ?",
    "SELECT cn,mqa FROM ALBUM2_TABLE WHERE album = ?",
    /* 260 */ "UPDATE ALBUM2_TABLE SET mqa = ? WHERE album = ?",
    "INSERT OR REPLACE INTO FILE_STAMP_TABLE(path, size, mtime, duration) VALUES (?,?,?,?)",
};

}  // namespace

// Stops the build when the table and the constant in the header disagree. A forgotten comma
// between two texts is caught here as well, since the literals join into one element and the count
// falls by one. The last entry is 261, so the count is 262. Two swapped entries, or one added and
// another removed, still pass, so the numbers in the margin have to be checked by hand.
static_assert(std::size(kSql) == QN_MUSIC_DB_STATEMENTS);

// Returns a pointer to a string literal, valid for the whole run of the program, which the caller
// must neither free nor change. The text still has its parameters open; in paging entries that end
// in "limit ? offset ?", the row count is bound before the offset.
const char* qn_music_db_sql(int32_t entry) {
    // Both ends are tested because the index is signed: -1 would read in front of the array and
    // 262 one past its end. Either gives nullptr, so a caller that computes the number must check
    // the result before preparing it.
    if (entry < 0 || entry >= QN_MUSIC_DB_STATEMENTS) return nullptr;
    // The static_assert above makes the constant equal to the array's length, so an index that
    // passed the range test is inside the table.
    return kSql[entry];
}
