// INTERIM until the book database exists: every operation answers as when "book.db" cannot be
// opened. The books' own file replaces this one.
#include "musicdb/db_private.h"

int32_t qn_book_op(const char*, void*) { return -1; }
