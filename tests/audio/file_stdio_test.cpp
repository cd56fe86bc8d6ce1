// The "file" source element as the engine drives it: requests on its output pin, its
// properties, the abort flag, the module's live count, and 64-bit positions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "audio/audio.h"
#include "tests/fs/data_tree.h"

namespace {

// Drives a "file" source element through its function table, with no engine around it. SetUp
// writes a 1000-byte file, starts the module and builds one element; the tests then open the file
// by setting the "source" property, send requests to output pin 0 and call run for single steps.
// The module has to be started before an element is made, and the live count that make_element
// raises and free_element lowers decides whether the module may end.
class FileElement : public qf_test::DataTree {
protected:
    void SetUp() override {
        DataTree::SetUp();
        write("sys/song.bin", std::string(1000, 'x'));
        cls_ = file_stdio.classes[0];
        ASSERT_EQ(file_stdio.init(), 0);
        element_ = make_element();
    }
    void TearDown() override {
        if (element_) free_element(element_);
        DataTree::TearDown();
    }
    // An instance as the engine makes one: a copy of the class, then the element's fields.
    qn_media_element* make_element() {
        // The instance is larger than the class record copied into it, so calloc leaves the
        // element's own fields zero for construct.
        auto* e = static_cast<qn_media_element*>(std::calloc(1, size_t(cls_->instance_size)));
        std::memcpy(e, cls_, sizeof *cls_);
        // The copied pins need to point at this instance before construct or any request uses
        // them.
        for (qn_media_pin& pin : e->cls.pins) pin.owner = e;
        ++*cls_->live_count;
        e->cls.construct(e);
        return e;
    }
    void free_element(qn_media_element* e) {
        // Destruct works on the instance's fields, so it comes before the memory is freed.
        e->cls.destruct(e);
        --*cls_->live_count;
        std::free(e);
    }
    int32_t request(int32_t code, intptr_t value, int32_t size) {
        qn_media_pin& pin = element_->cls.pins[0];
        return pin.data(&pin, code, value, size);
    }
    int32_t open(const char16_t* path) {
        return element_->cls.set_property(element_, "source", path, 0);
    }

    qn_media_element_class* cls_ = nullptr;
    qn_media_element* element_ = nullptr;
};

TEST_F(FileElement, RequestsOnTheOutputPin) {
    EXPECT_EQ(open(u"a:\\missing.bin"), -1);
    ASSERT_EQ(open(u"a:\\song.bin"), 0);
    // Starts at 7 so that the 0 below must have been written by the call.
    int32_t streaming = 7;
    EXPECT_EQ(element_->cls.get_property(element_, "streaming", &streaming, 4), 0);
    EXPECT_EQ(streaming, 0);

    char buffer[100];
    EXPECT_EQ(request(QN_REQ_PEEK, intptr_t(buffer), 100), 100);
    // A peek hands out 100 bytes and leaves the position at 0.
    int64_t position = -1;
    request(QN_REQ_TELL, intptr_t(&position), 8);
    EXPECT_EQ(position, 0);

    int64_t five = 5;
    request(QN_REQ_SEEK_SET, intptr_t(&five), 8);
    // Both halves start at 99, which shows that a size of 8 makes the request write the high word
    // too and not just the 5 in the low one.
    uint32_t words[2] = {99, 99};
    request(QN_REQ_TELL, intptr_t(words), 8);
    EXPECT_EQ(words[0], 5u);
    EXPECT_EQ(words[1], 0u);

    int32_t size32 = 0;
    request(QN_REQ_SIZE, intptr_t(&size32), 4);
    EXPECT_EQ(size32, 1000);
    request(QN_REQ_SEEK_END, 0, 4);
    EXPECT_EQ(request(QN_REQ_READ, intptr_t(buffer), 10), 0);
    EXPECT_NE(request(QN_REQ_EOF, 0, 0), 0);
}

int32_t peer_answer(qn_media_pin*, int32_t, intptr_t, int32_t) { return 0; }

TEST_F(FileElement, AbortTurnsTheNextStepIntoAnError) {
    // Without a peer the step answers SAE_NO_SOURCE, so the peer is attached before the abort is
    // tried. The step that reports the abort also uses it up: the one after it answers 0 again.
    qn_media_pin peer{0, nullptr, peer_answer, nullptr, nullptr};
    EXPECT_EQ(element_->cls.run(element_, QN_REQ_RUN_STEP, 0, 0), SAE_NO_SOURCE);
    element_->cls.pins[0].peer = &peer;
    request(QN_REQ_ABORT, 0, 0);
    EXPECT_EQ(element_->cls.run(element_, QN_REQ_RUN_STEP, 0, 0), SAE_ABORTED);
    EXPECT_EQ(element_->cls.run(element_, QN_REQ_RUN_STEP, 0, 0), 0);
}

TEST_F(FileElement, ModuleStaysWhileAnElementLives) {
    EXPECT_EQ(file_stdio.done(), -1);
    free_element(element_);
    // Keeps TearDown from freeing the element a second time.
    element_ = nullptr;
    EXPECT_EQ(file_stdio.done(), 0);
}

// Sizes and seeks beyond 2 GiB (a sparse file) stay whole.
TEST_F(FileElement, PositionsBeyondFourGigabytes) {
    // 4294971296 bytes. Cut to 32 bits this would read as 4096, so a lost high word shows up as a
    // wrong size.
    const int64_t big = (int64_t(1) << 32) + 4096;
    std::filesystem::resize_file(root_ / "sys" / "song.bin", big);
    ASSERT_EQ(open(u"a:\\song.bin"), 0);
    int64_t size = 0;
    request(QN_REQ_SIZE, intptr_t(&size), 8);
    EXPECT_EQ(size, big);
    int64_t target = big - 10;
    request(QN_REQ_SEEK_SET, intptr_t(&target), 8);
    int64_t position = 0;
    request(QN_REQ_TELL, intptr_t(&position), 8);
    EXPECT_EQ(position, big - 10);
}

}  // namespace
