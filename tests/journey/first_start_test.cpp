// First start: the language question, a library update from the song list, the songs listed.
#include "tests/journey/journey.h"

TEST(Journey, FirstStart) {
    qn_journey::tree tree("first_start");
    ASSERT_TRUE(tree.staged());
    ASSERT_TRUE(tree.write_music(20.0));
    qn_journey::player p(tree);
    ASSERT_TRUE(p.started());
    p.shot("language");
}
