// The dialog list and the life of one window dialog: its class, initialisation into a
// top-level window with a view-group root, release, lookup and closing by id.
#include <cstring>

#include "quarn/input/input.h"
#include "quarn/window/dialog_private.h"

namespace qn_dialogs {

// Keeps the list of open dialogs and takes each one from initialisation to release. Initialising a
// dialog creates its window and view-group root, joins the window to the owner's list and enters
// the dialog in the shared list, which must have been created before. Closing through the callback
// only sets ended flags, while closing by id destroys the dialog at once through the class
// registry, whose destructor unlists it and releases root and window. Walks that destroy dialogs
// work on a copy of the list.
list_state& state() {
    static list_state s;
    return s;
}

std::vector<qn_window_dialog*> listed() {
    std::vector<qn_window_dialog*> out;
    qn_list* list = state().list;
    if (!list) return out;
    const int32_t n = qn_list_get_count(list);
    for (int32_t i = 0; i < n; ++i) {
        auto* slot = static_cast<qn_window_dialog**>(qn_list_get(list, i));
        if (slot && *slot) out.push_back(*slot);
    }
    return out;
}

void unlist(qn_window_dialog* dialog) {
    qn_list* list = state().list;
    if (!list) return;
    const int32_t n = qn_list_get_count(list);
    for (int32_t i = 0; i < n; ++i) {
        auto* slot = static_cast<qn_window_dialog**>(qn_list_get(list, i));
        if (slot && *slot == dialog) {
            qn_list_remove(list, i);
            // The search ends with the removal, so the count read before the loop is never used on
            // the shortened list.
            return;
        }
    }
}

void destroy(qn_window_dialog* dialog) {
    // The class destructor unlists as well; by then the dialog is gone from the list and that
    // second search finds nothing.
    unlist(dialog);
    qn_class_destroy_object(dialog);
}

}  // namespace qn_dialogs

namespace {

using namespace qn_dialogs;

int32_t g_live = 0;

int32_t destruct(void* object) {
    auto* dialog = static_cast<qn_window_dialog*>(object);
    // A dialog destroyed directly must not stay listed behind a freed record.
    unlist(dialog);
    // A dialog whose initialisation failed, or that was already released, has no window; the test
    // keeps qn_dialog_deinit from logging an error for it.
    if (dialog->window) qn_dialog_deinit(dialog);
    return 0;
}

const qn_class_desc kClass = {
    .name = "qn_window_dialog",
    .parent = "qn_object",
    .kind = QN_CLASS_VIEW,
    .size = int32_t(sizeof(qn_window_dialog)),
    .live = &g_live,
    .reserved = 0,
    .construct = nullptr,
    .destruct = destruct,
};

// Takes only the pointer out of the owner's list. The callers free the window afterwards, so the
// owner is not left with a pointer to a freed window.
void remove_window(qn_dialog_owner* owner, qn_window* window) {
    if (!owner || !owner->windows) return;
    const int32_t n = qn_list_get_count(owner->windows);
    for (int32_t i = 0; i < n; ++i) {
        auto* slot = static_cast<qn_window**>(qn_list_get(owner->windows, i));
        if (slot && *slot == window) {
            qn_list_remove(owner->windows, i);
            return;
        }
    }
}

// Undoes the steps of a failed initialisation: nothing of it stays behind.
void undo_init(qn_window_dialog* dialog, qn_dialog_owner* owner, qn_window* window) {
    if (dialog->root) qn_class_destroy_object(dialog->root);
    dialog->root = nullptr;
    remove_window(owner, window);
    qn_window_free(window);
    dialog->window = nullptr;
}

}  // namespace

int32_t qn_window_dialog_register(void) {
    qn_class_register(&kClass);
    return 0;
}

int32_t qn_window_dialog_unregister(void) { return qn_class_module_unregister(&kClass, kTag); }

int32_t qn_dialog_list_create(void) {
    list_state& s = state();
    // A repeated call keeps the existing list and the dialogs in it.
    if (s.list) return 0;
    s.list = qn_list_create_default(10, int32_t(sizeof(qn_window_dialog*)));
    if (!s.list) {
        qn_log_error(kTag, "create dialog list failed\n");
        return -1;
    }
    return 0;
}

void qn_dialog_list_destroy(void) {
    list_state& s = state();
    qn_list_destroy(s.list);
    // Without the null pointer later lookups would read a destroyed list. The next id is not
    // reset, so numbering goes on if the list is created again.
    s.list = nullptr;
}

int32_t qn_dialog_init(const qn_dialog_init_args* args) {
    if (!args || !args->dialog) {
        qn_log_error(kTag, "qn_dialog_init param error failed\n");
        return -1;
    }
    qn_window_dialog* dialog = args->dialog;
    qn_window* window = qn_window_new(0, args->x, args->y, args->width, args->height, nullptr);
    if (!window) return -1;
    qn_dialog_owner* owner = args->owner;
    if (!owner || !owner->windows) {
        qn_window_free(window);
        return -1;
    }
    qn_list_append(owner->windows, &window);
    dialog->owner = owner;
    dialog->window = window;
    dialog->attention = 0;

    auto* root = static_cast<qn_view*>(qn_class_create_object(QN_CLASS_VIEW, "qn_viewgroup"));
    if (!root) {
        qn_log_error(kTag, "create viewgroup fail\n");
        undo_init(dialog, owner, window);
        return -1;
    }
    dialog->root = root;
    window->root = root;
    // The key handler receives only the root and finds its dialog through this pointer.
    qn_view_set_user_data(root, dialog);
    qn_view_set_on_key(root, qn_dialog_on_key);

    list_state& s = state();
    // The dialog is listed only when window and root are in place, so a walk over the list never
    // meets a half-built one. If this fails, undo_init takes back root and window.
    if (!s.list || qn_list_append(s.list, &dialog) < 0) {
        qn_log_error(kTag, "add dialog to dialog list fail\n");
        undo_init(dialog, owner, window);
        return -1;
    }
    dialog->close = qn_dialog_mark_ended;
    // The id is taken after the last step that can fail, so failed attempts use up no number: the
    // first dialog gets 100, the next 101.
    dialog->id = s.next_id++;
    return 0;
}

int32_t qn_dialog_deinit(qn_window_dialog* dialog) {
    if (!dialog) {
        qn_log_error(kTag, "destory dialog param error.\n");
        return -1;
    }
    if (!dialog->window) {
        qn_log_error(kTag, "destory dialog param error.\n");
        return -2;
    }
    if (dialog->root) qn_class_destroy_object(dialog->root);
    // Clearing root and window makes a second call end with -2 instead of releasing them again.
    dialog->root = nullptr;
    remove_window(dialog->owner, dialog->window);
    qn_window_free(dialog->window);
    dialog->window = nullptr;
    return 0;
}

void qn_dialog_set_view(qn_window_dialog* dialog, qn_view* view) {
    if (!dialog || !view) {
        qn_log_error(kTag, "set view param error\n");
        return;
    }
    if (!dialog->window) {
        qn_log_error(kTag, "set view window is empty\n");
        return;
    }
    // Only the window's root changes. dialog->root remains the view group that carries the user
    // data and key handler, and it is the one that qn_dialog_deinit destroys.
    dialog->window->root = view;
}

void qn_dialog_mark_ended(qn_window_dialog* dialog) {
    if (!dialog) return;
    // The dialog is only marked, because this can run from the key handler of its own root, and
    // destroying it here would free the view whose handler is still running. The shared flag tells
    // that some dialog in the list is waiting.
    dialog->ended = 1;
    state().ended = 1;
}

int32_t qn_dialog_on_key(qn_view* root, const qn_key_event* event) {
    if (!root || !event) return 0;
    auto* dialog = static_cast<qn_window_dialog*>(qn_view_get_user_data(root));
    // The key is tested as a bit, so Back counts even when other bits are set, and only its
    // release closes the dialog.
    if (dialog && dialog->close && event->code == QN_MSG_KEY_UP && (event->key & QN_KEY_BACK)) {
        dialog->close(dialog);
    }
    return 0;
}

int32_t qn_dialog_exists(int32_t id) {
    for (qn_window_dialog* d : listed())
        if (d->id == id) return 1;
    return 0;
}

int32_t qn_dialog_close(int32_t id) {
    int32_t result = 0;
    for (qn_window_dialog* d : listed()) {
        // Zero stands for all dialogs; it cannot clash with a real id, since numbering starts at
        // 100.
        if (id == 0) {
            destroy(d);
            result = 1;
        } else if (d->id == id) {
            destroy(d);
            break;
        } else {
            result = 1;  // another dialog stood before the match
        }
    }
    return result;
}

void qn_dialog_close_all(void) {
    for (qn_window_dialog* d : listed()) destroy(d);
    // destroy has already unlisted the dialogs; this also drops empty slots, which listed() leaves
    // out.
    if (state().list) qn_list_clear(state().list);
    // With no dialog left there is nothing waiting for clean-up and no time-out to count, so the
    // flag and the shared timer go too.
    state().ended = 0;
    qn_timer_kill(QN_DIALOG_TIMER);
}
