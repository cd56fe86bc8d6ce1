/*
 * Drives the class registry through register, find, create, destroy and unregister, using constant
 * descriptors and two stub callbacks. Each descriptor points to a live-object counter that
 * creation raises and destruction lowers, and unregistering is refused while objects are alive.
 * The stubs return whatever the result globals hold, which lets a test make construction or
 * destruction fail. SetUp does not reset the live counters, so a test must destroy its objects
 * before it unregisters their class.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstring>

#include "quarn/system/system.h"

namespace {

int32_t g_live_a = 0;
int32_t g_live_b = 0;
int32_t g_construct_result = 0;
int32_t g_destruct_result = 0;
int g_constructs = 0;

struct thing {
    // Comes first because a new object starts with a byte-for-byte copy of its class descriptor;
    // the object's own data follows.
    qn_class_desc head;
    int32_t value;
};

int32_t construct_thing(void* o) {
    ++g_constructs;
    static_cast<thing*>(o)->value = 7;
    return g_construct_result;
}

int32_t destruct_thing(void*) { return g_destruct_result; }

const qn_class_desc kThingA = {"thing_a", "qn_view", QN_CLASS_VIEW, sizeof(thing), &g_live_a, 0,
                               construct_thing, destruct_thing};
const qn_class_desc kThingB = {"thing_b", "qn_view", QN_CLASS_VIEW, sizeof(thing), &g_live_b, 0,
                               nullptr, nullptr};
// Shares its name with kThingA but not its kind, and its live counter with kThingB.
const qn_class_desc kThingAFont = {"thing_a", "qn_font", QN_CLASS_FONT, sizeof(thing), &g_live_b,
                                   0, nullptr, nullptr};

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        g_construct_result = 0;
        g_destruct_result = 0;
        g_constructs = 0;
        qn_class_init();
    }
};

TEST_F(Registry, RegisterRefusesTheSameKindAndName) {
    EXPECT_EQ(qn_class_register(&kThingA), 0);
    EXPECT_EQ(qn_class_register(&kThingA), -4);
    EXPECT_EQ(qn_class_register(&kThingAFont), 0);  // same name, other kind
    // Find returns the address that was registered, not a copy, so a descriptor must outlive its
    // registration.
    EXPECT_EQ(qn_class_find(QN_CLASS_FONT, "thing_a"), &kThingAFont);
    EXPECT_EQ(qn_class_find(QN_CLASS_VIEW, "thing_a"), &kThingA);
    EXPECT_EQ(qn_class_find(QN_CLASS_RENDER, nullptr), nullptr);
    EXPECT_EQ(qn_class_create_object(QN_CLASS_ACTIVITY, nullptr), nullptr);
    EXPECT_EQ(qn_class_unregister(&kThingA), 0);
    EXPECT_EQ(qn_class_unregister(&kThingAFont), 0);
}

TEST_F(Registry, NullNameGivesTheFirstClassOfTheKind) {
    // Registered ahead of kThingA, so the null name below must pick thing_b.
    ASSERT_EQ(qn_class_register(&kThingB), 0);
    ASSERT_EQ(qn_class_register(&kThingA), 0);
    auto* o = static_cast<thing*>(qn_class_create_object(QN_CLASS_VIEW, nullptr));
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->head.name, "thing_b");
    EXPECT_EQ(o->value, 0);  // zero-filled, no construct
    EXPECT_EQ(g_live_b, 1);
    EXPECT_EQ(qn_class_destroy_object(o), 0);
    EXPECT_EQ(g_live_b, 0);
    qn_class_unregister(&kThingA);
    qn_class_unregister(&kThingB);
}

TEST_F(Registry, UnregisterCodesFollowTheLiveObjects) {
    ASSERT_EQ(qn_class_register(&kThingA), 0);
    auto* o = static_cast<thing*>(qn_class_create_object(QN_CLASS_VIEW, "thing_a"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->value, 7);
    EXPECT_EQ(std::memcmp(&o->head, &kThingA, sizeof(qn_class_desc)), 0);
    EXPECT_EQ(g_live_a, 1);
    // -5 means objects are still alive, while the -2 below means the class is no longer
    // registered.
    EXPECT_EQ(qn_class_unregister(&kThingA), -5);
    EXPECT_EQ(qn_class_destroy_object(o), 0);
    EXPECT_EQ(qn_class_unregister(&kThingA), 0);
    EXPECT_EQ(qn_class_unregister(&kThingA), -2);
}

TEST_F(Registry, FailingConstructLeavesNoObjectAndNoCount) {
    ASSERT_EQ(qn_class_register(&kThingA), 0);
    g_construct_result = -1;
    EXPECT_EQ(qn_class_create_object(QN_CLASS_VIEW, "thing_a"), nullptr);
    // Construct did run, yet the failed object is not counted, so the class can be unregistered
    // straight away.
    EXPECT_EQ(g_constructs, 1);
    EXPECT_EQ(g_live_a, 0);
    EXPECT_EQ(qn_class_unregister(&kThingA), 0);
}

TEST_F(Registry, FailingDestructKeepsTheObjectAndItsCount) {
    ASSERT_EQ(qn_class_register(&kThingA), 0);
    void* o = qn_class_create_object(QN_CLASS_VIEW, "thing_a");
    ASSERT_NE(o, nullptr);
    // A non-zero destruct result is passed back unchanged and stops the destruction, so the
    // pointer stays valid for the second destroy.
    g_destruct_result = 3;
    EXPECT_EQ(qn_class_destroy_object(o), 3);
    EXPECT_EQ(g_live_a, 1);
    EXPECT_EQ(qn_class_unregister(&kThingA), -5);  // the kept object still uses its class
    g_destruct_result = 0;
    EXPECT_EQ(qn_class_destroy_object(o), 0);
    EXPECT_EQ(g_live_a, 0);
    EXPECT_EQ(qn_class_unregister(&kThingA), 0);
}

TEST_F(Registry, ModuleUnregisterWarnsWhileObjectsLive) {
    ASSERT_EQ(qn_class_register(&kThingA), 0);
    void* o = qn_class_create_object(QN_CLASS_VIEW, "thing_a");
    ::testing::internal::CaptureStdout();
    // A refusal leaves the class registered, which is why the same call succeeds once the object
    // is destroyed.
    EXPECT_EQ(qn_class_module_unregister(&kThingA, "thing_a"), -5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(GUI:W)thing_a: Can't unload 1.\n");
    qn_class_destroy_object(o);
    EXPECT_EQ(qn_class_module_unregister(&kThingA, "thing_a"), 0);
    EXPECT_EQ(qn_class_find(QN_CLASS_VIEW, "thing_a"), nullptr);
}

TEST_F(Registry, ClassWithoutNameAnswersEveryName) {
    static int32_t live = 0;
    // A null name matches whatever name is asked for, so this class has to be unregistered at the
    // end or it could answer lookups meant for others.
    static const qn_class_desc anonymous = {nullptr, "qn_view", QN_CLASS_VIEW, sizeof(thing),
                                            &live, 0, nullptr, nullptr};
    ASSERT_EQ(qn_class_register(&anonymous), 0);
    void* o = qn_class_create_object(QN_CLASS_VIEW, "anything");
    EXPECT_NE(o, nullptr);
    qn_class_destroy_object(o);
    EXPECT_EQ(qn_class_unregister(&anonymous), 0);
}

}  // namespace
