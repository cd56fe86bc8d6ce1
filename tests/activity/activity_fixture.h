// Helpers for the activity tests: a throw-away data tree holding the activity fixture layouts
// ("z:\layout\theme1\main.json" with a page two screens tall), the null host's window with the
// scene, and a test activity class "qn_activity_main" whose slots the tests script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quarn/activity/activity.h"
#include "quarn/device/device.h"
#include "quarn/widgets/ui_frame.h"
#include "tests/layout/layout_fixture.h"

namespace activity_test {

using layout_test::data_tree;

constexpr const char* kMainLayout = "z:\\layout\\theme1\\main.json";

// What the test class does in its slots; set by each test.
struct script {
    std::function<void(qn_activity*)> on_create;
    std::function<void(qn_activity*)> loop;  // runs until it returns; then the exit flag is set
    std::vector<std::string> calls;          // "create:<arg>", "destroy"
};

inline script& the_script() {
    static script s;
    return s;
}

// The toolkit's frame hooks as the activity manager fills them while it runs, with the test's
// activity as the running one: widgets that find their elements through the running activity
// (the keyboard's field and cursor) see the test's screens. Install with qn_ui_set_hooks, take
// out with qn_ui_set_hooks(nullptr).
inline qn_activity*& running_activity() {
    static qn_activity* a = nullptr;
    return a;
}

inline const qn_ui_hooks* running_hooks(qn_activity* activity) {
    static const qn_ui_hooks hooks = {
        .current = []() -> qn_ui_frame* { return running_activity(); },
        .find_layer = [](qn_ui_frame* f, const char* name) {
            return qn_activity_find_view(static_cast<qn_activity*>(f), name);
        },
        .find_element = [](qn_ui_frame* f, const char* name, const char* kind) {
            return qn_layout_find_view(f->layout, name, kind);
        },
        .canvas_ready = [](qn_ui_frame* f, qn_canvas* c) {
            qn_activity_canvas_ready(static_cast<qn_activity*>(f), c);
        },
    };
    running_activity() = activity;
    return &hooks;
}

inline int32_t g_live_tests = 0;

inline int32_t test_on_create(qn_activity* a) {
    the_script().calls.push_back(std::string("create:") + (a->intent.arg ? a->intent.arg : ""));
    const int32_t r = qn_activity_on_create(a, kMainLayout);
    if (the_script().on_create) the_script().on_create(a);
    return r;
}

// Closes every live view the way a class does before the base destroy.
inline int32_t test_on_destroy(qn_activity* a) {
    the_script().calls.push_back("destroy");
    while (wmt_view* v = qn_activity_newest_view(a)) {
        const std::string name = v->name;
        qn_activity_detach_view(a, name.c_str());
        qn_activity_remove_view(a, name.c_str());
    }
    qn_activity_destroy(a);
    return 0;
}

inline qn_activity* test_loop(qn_activity* a) {
    if (the_script().loop) the_script().loop(a);
    return a;
}

inline int32_t test_construct(void* object) {
    auto* a = static_cast<qn_activity*>(object);
    a->on_create = test_on_create;
    a->on_destroy = test_on_destroy;
    a->loop = test_loop;
    a->run = qn_activity_run_slots;
    return 0;
}

inline const qn_class_desc kTestClass = {
    .name = "qn_activity_main",
    .parent = "qn_activity",
    .kind = QN_CLASS_ACTIVITY,
    .size = int32_t(sizeof(qn_activity)),
    .live = &g_live_tests,
    .reserved = 0,
    .construct = test_construct,
    .destruct = nullptr,
};

// The data tree, the window of the null host, the scene and the system record.
class ActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout_test::register_classes();
        qn_class_register(&kTestClass);
        const std::filesystem::path from =
            layout_test::source_dir() + "/tests/fixtures/activity/layout";
        std::filesystem::copy(from, tree.path("res/MIREL/layout"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        qn_null_host_clear();
        ASSERT_EQ(qn_window_init(360, 480), 0);
        wmt_init(0);
        system.scene = wmt_scene_create("main_scene");
        system_if_open_backlight();
        the_script() = {};
    }
    void TearDown() override {
        wmt_scene_destroy(system.scene);
        wmt_deinit(0);
        qn_window_done();
        qn_activity_set_hooks(nullptr);
        qn_class_unregister(&kTestClass);
    }
    // A stand-alone activity made from the class and created, as the manager would run it.
    qn_activity* make_activity() {
        auto* a =
            static_cast<qn_activity*>(qn_class_create_object(QN_CLASS_ACTIVITY, "qn_activity_main"));
        a->system = &system;
        a->intent = {1, "test", "qn_activity_main", 0};
        ::testing::internal::CaptureStdout();
        a->on_create(a);
        ::testing::internal::GetCapturedStdout();
        return a;
    }
    void free_activity(qn_activity* a) {
        ::testing::internal::CaptureStdout();
        a->on_destroy(a);
        ::testing::internal::GetCapturedStdout();
        qn_class_destroy_object(a);
    }

    data_tree tree;
    qn_system system{};
};

}  // namespace activity_test
