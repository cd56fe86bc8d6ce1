// The six application services: their headers and method tables (what getServices and
// getMethods report, in this order), the callback records the application installs, and one
// dispatcher per service that calls the callback of the requested method with the decoded
// argument slots. A callback slot left empty answers the method's "absent" result.
#include <mutex>

#include "quarn/orlolink/session_private.h"

using namespace orlolink_detail;

namespace {

// clang-format off
constexpr orlolink_service device_info_service = {"DeviceInformation", 0xC501, 1, 10};
// An id here has to lie between SESSION_SERVICE and LAST_SERVICE: make_reply answers a request for
// a service outside that range with -1 before it looks for a handler.
constexpr orlolink_service media_list_service = {"MediaListInfo", 0xC504, 1, 2};
constexpr orlolink_service media_info_service = {"MediaInformation", 0xC502, 1, 10};
constexpr orlolink_service media_ctrl_service = {"MediaControl", 0xC503, 1, 4};
constexpr orlolink_service scan_ctrl_service = {"ScanControl", 0xC506, 1, 14};
constexpr orlolink_service device_config_service = {"DeviceConfig", 0xC505, 1, 6};

// The id fills two fields. The registry matches requests against the first, and run_handler passes
// the last to the dispatcher as its `method` argument, so one dispatcher can serve a whole table.
// A request for 0x1203 thus reaches orlolink_media_ctrl_dispatch with method 0x1203.
#define ROW(service, name, id) {name, id, orlolink_##service##_dispatch, id}
// The first seven ids must stay consecutive and in this order, because
// orlolink_device_info_dispatch turns them into an index into its own array of callbacks.
constexpr orlolink_method device_info_methods[] = {
    ROW(device_info, "getManufacturerName", 0x1001),
    ROW(device_info, "getModelNumber", 0x1002),
    ROW(device_info, "getSerialNumber", 0x1003),
    ROW(device_info, "getFirmwareRevision", 0x1004),
    ROW(device_info, "getHardwareRevision", 0x1005),
    ROW(device_info, "getSoftwareRevision", 0x1006),
    ROW(device_info, "getSystemId", 0x1007),
    ROW(device_info, "getMaxVolume", 0x1008),
    ROW(device_info, "getPowrState", 0x1009),
};
constexpr orlolink_method media_info_methods[] = {
    ROW(media_info, "getPlayState", 0x1101),
    ROW(media_info, "getPlayMode", 0x1102),
    ROW(media_info, "getProgress", 0x1103),
    ROW(media_info, "getCover", 0x1104),
    ROW(media_info, "getVolume", 0x1105),
    ROW(media_info, "getPlaylistName", 0x1106),
    ROW(media_info, "getPlayIndex", 0x1107),
    ROW(media_info, "getMetaInfo", 0x1108),
    ROW(media_info, "resetData", 0x1109),
    ROW(media_info, "getErrorCode", 0x110A),
};
constexpr orlolink_method media_ctrl_methods[] = {
    ROW(media_ctrl, "setPlayState", 0x1201),
    ROW(media_ctrl, "setPlayMode", 0x1202),
    ROW(media_ctrl, "setVolume", 0x1203),
    ROW(media_ctrl, "playUuid", 0x1204),
    ROW(media_ctrl, "playPrevious", 0x1205),
    ROW(media_ctrl, "playNext", 0x1206),
    ROW(media_ctrl, "setProgress", 0x1207),
    ROW(media_ctrl, "setFileInit", 0x1208),
    ROW(media_ctrl, "setFileData", 0x1209),
    ROW(media_ctrl, "playTrackUuid", 0x120A),
    ROW(media_ctrl, "addToPlaylist", 0x120B),
    ROW(media_ctrl, "removeFromPlaylist", 0x120C),
    ROW(media_ctrl, "deleteFromPlaylist", 0x120D),
    ROW(media_ctrl, "createPlaylist", 0x120E),
    ROW(media_ctrl, "deletePlaylist", 0x120F),
    ROW(media_ctrl, "renamePlaylist", 0x1210),
    ROW(media_ctrl, "setCoverSize", 0x1211),
};
constexpr orlolink_method media_list_methods[] = {
    ROW(media_list, "getPlaylistSize", 0x1301),
    ROW(media_list, "getPlaylistItems", 0x1302),
    ROW(media_list, "getPlaylistLists", 0x1303),
    ROW(media_list, "getMetaInfo", 0x1304),
    ROW(media_list, "getTrackInfo", 0x1305),
};
constexpr orlolink_method device_config_methods[] = {
    ROW(device_config, "getDeviceConfig", 0x1401),
    ROW(device_config, "setDeviceConfig", 0x1402),
};
constexpr orlolink_method scan_ctrl_methods[] = {
    ROW(scan_ctrl, "setScanMusic", 0x1501),
    ROW(scan_ctrl, "startScanMusic", 0x1502),
    ROW(scan_ctrl, "stopScanMusic", 0x1503),
    ROW(scan_ctrl, "getScanState", 0x1504),
};
#undef ROW
// clang-format on

// The installed callbacks; copied whole under the lock, called outside it.
std::mutex ops_mutex;
// Static storage starts these records zeroed, so before anything is installed a dispatcher finds
// null callbacks and gives the absent result.
ol_device_info device_info_ops;
ol_media_list media_list_ops;
ol_media_info media_info_ops;
ol_media_ctrl media_ctrl_ops;
ol_scan_ctrl scan_ctrl_ops;
ol_device_config device_config_ops;

// Returns a copy so that a dispatcher works on one consistent record even if another thread
// installs new callbacks meanwhile. The lock is gone before the callback runs, so a callback may
// itself call a setter without deadlocking on this non-recursive mutex.
template <typename T>
T current(const T& ops) {
    std::lock_guard<std::mutex> g(ops_mutex);
    return ops;
}

// Replaces the whole record: callbacks left null in `from` are removed, not kept from the previous
// record, and a null `from` removes them all. The caller's record is copied and need not outlive
// the call, but the functions it points to must.
template <typename T>
int32_t install(T& ops, const T* from) {
    std::lock_guard<std::mutex> g(ops_mutex);
    ops = from ? *from : T{};
    return 0;
}

// N comes from the array type, so the count follows the table when a row is added;
// device_info_methods gives 9. The registry keeps the pointer, not a copy of the rows, which is
// why the tables have static storage.
template <size_t N>
int32_t register_table(const orlolink_service& service, const orlolink_method (&methods)[N]) {
    return orlolink_register_service(&service, methods, N);
}

// Stores the pointer without copying the text, so the string must stay valid until make_reply has
// encoded the reply. Null becomes -1 and leaves the slot untouched; an empty string is still a
// text and gives 0.
int32_t text_result(const char* text, orlolink_slot* results) {
    if (!text) return -1;
    results[0].s = text;
    return 0;
}

// The callback stores the total through its last argument: read it only after the call.
template <typename Call>
int32_t list_result(Call call, orlolink_slot* results) {
    // Starting at -1 means that a callback which returns a list but stores no total is answered
    // with -1, and make_reply then appends no results.
    int32_t total = -1;
    orlolink_list_node* list = call(&total);
    // The list decides, not the total: a null list gives -1 whatever the callback stored, so a
    // total of 0 is answered only together with a non-null list.
    if (!list) return -1;
    results[0].p = list;
    return total;
}

// Like text_result, this hands on the callback's pointer uncopied; the record has to stay valid
// until the reply is encoded.
int32_t record_result(const orlolink_track_record* record, orlolink_slot* results) {
    if (!record) return -1;
    results[0].p = record;
    return 0;
}

const char* const* texts(const orlolink_slot& slot) {
    return static_cast<const char* const*>(slot.p);
}

}  // namespace

// Clears the callbacks before the service becomes reachable, so the application must install its
// own after this call; a record installed earlier is wiped. The five functions below work the same
// way.
int32_t orlolink_register_device_info() {
    // The template argument is spelled out because T cannot be deduced from a bare nullptr.
    install<ol_device_info>(device_info_ops, nullptr);
    return register_table(device_info_service, device_info_methods);
}
int32_t orlolink_register_media_list() {
    install<ol_media_list>(media_list_ops, nullptr);
    return register_table(media_list_service, media_list_methods);
}
int32_t orlolink_register_media_info() {
    install<ol_media_info>(media_info_ops, nullptr);
    return register_table(media_info_service, media_info_methods);
}
int32_t orlolink_register_media_ctrl() {
    install<ol_media_ctrl>(media_ctrl_ops, nullptr);
    return register_table(media_ctrl_service, media_ctrl_methods);
}
int32_t orlolink_register_scan_ctrl() {
    install<ol_scan_ctrl>(scan_ctrl_ops, nullptr);
    return register_table(scan_ctrl_service, scan_ctrl_methods);
}
int32_t orlolink_register_device_config() {
    install<ol_device_config>(device_config_ops, nullptr);
    return register_table(device_config_service, device_config_methods);
}

// Each registration takes the first free registry slot, so on an empty registry this sequence is
// the order in which append_services lists the services. It has to run after
// orlolink_session_tables_init, which empties the registry.
void orlolink_detail::register_services() {
    orlolink_register_device_info();
    orlolink_register_media_list();
    orlolink_register_media_info();
    orlolink_register_media_ctrl();
    orlolink_register_scan_ctrl();
    orlolink_register_device_config();
}

// The setters may be called while requests are being served: a dispatcher that already took its
// copy finishes with the old callbacks, and the next request sees the new ones. Passing null
// withdraws the callbacks but leaves the service registered.
int32_t orlolink_set_device_info_ops(const ol_device_info* o) {
    return install(device_info_ops, o);
}
int32_t orlolink_set_media_list_ops(const ol_media_list* o) { return install(media_list_ops, o); }
int32_t orlolink_set_media_info_ops(const ol_media_info* o) { return install(media_info_ops, o); }
int32_t orlolink_set_media_ctrl_ops(const ol_media_ctrl* o) { return install(media_ctrl_ops, o); }
int32_t orlolink_set_scan_ctrl_ops(const ol_scan_ctrl* o) { return install(scan_ctrl_ops, o); }
int32_t orlolink_set_device_config_ops(const ol_device_config* o) {
    return install(device_config_ops, o);
}

// Serves the seven text getters through an array indexed by method id and getMaxVolume on its own.
// The release argument is ignored, so the returned texts must stay valid without being handed
// back.
int32_t orlolink_device_info_dispatch(orlolink_slot*, uint32_t method, orlolink_slot* results,
                                      orlolink_release_fn*) {
    const ol_device_info o = current(device_info_ops);
    const char* (*const getters[])() = {
        o.getManufacturerName, o.getModelNumber,      o.getSerialNumber, o.getFirmwareRevision,
        o.getHardwareRevision, o.getSoftwareRevision, o.getSystemId};
    // The range check keeps the index inside the seven entries: 0x1001 gives 0, 0x1004 gives 3
    // (getFirmwareRevision) and 0x1007 gives 6 (getSystemId).
    if (method >= 0x1001 && method <= 0x1007) {
        const auto get = getters[method - 0x1001];
        return get ? text_result(get(), results) : -1;
    }
    // An empty slot answers 0 here, not -1, so the peer receives a successful reply with a maximum
    // volume of 0.
    if (method == 0x1008) return o.getMaxVolume ? o.getMaxVolume() : 0;
    return -1;  // getPowrState is only ever sent by the player
}

// Arguments arrive already decoded to the method's types; an unreadable request is stopped in
// make_reply. The result returned here becomes the first value of the reply, and the contents of
// `results` follow only when it is 0 or more.
int32_t orlolink_media_list_dispatch(orlolink_slot* a, uint32_t method, orlolink_slot* results,
                                     orlolink_release_fn* release) {
    const ol_media_list o = current(media_list_ops);
    switch (method) {
    case 0x1301:
        return o.getPlaylistSize ? o.getPlaylistSize(a[0].s) : -1;
    case 0x1302:
        if (!o.getPlaylistItems) return -1;
        // The lambda captures by reference, which is fine because list_result calls it before
        // returning. It binds the request's arguments and leaves only the total for list_result to
        // supply.
        return list_result(
            [&](int32_t* total) { return o.getPlaylistItems(a[0].s, a[1].u, a[2].u, total); },
            results);
    case 0x1303:
        if (!o.getPlaylistLists) return -1;
        return list_result(
            [&](int32_t* total) { return o.getPlaylistLists(a[0].s, a[1].u, a[2].u, total); },
            results);
    case 0x1304:
        // Here the callback may set `release`; make_reply calls it once the record has been
        // encoded. The list methods get no such argument.
        return o.getMetaInfo ? record_result(o.getMetaInfo(a[0].s, a[1].s, release), results) : -1;
    case 0x1305:
        if (!o.getTrackInfo) return -1;
        return list_result([&](int32_t* count) { return o.getTrackInfo(a[0].s, a[1].s, count); },
                           results);
    default:
        return -1;
    }
}

// Takes no arguments from the request, so the slot parameter is unnamed. The numeric getters
// return their value directly as the result, which means a negative value reads as a failure and
// is sent without further results.
int32_t orlolink_media_info_dispatch(orlolink_slot*, uint32_t method, orlolink_slot* results,
                                     orlolink_release_fn* release) {
    const ol_media_info o = current(media_info_ops);
    switch (method) {
    case 0x1101:
        return o.getPlayState ? o.getPlayState() : -1;
    case 0x1102:
        return o.getPlayMode ? o.getPlayMode() : -1;
    case 0x1103:
        return o.getProgress ? o.getProgress() : -1;
    case 0x1104: {
        if (!o.getCover) return -1;
        // The callback fills the result slots itself and returns the size, which run_handler can
        // then copy into results[1] as the element count.
        const int32_t size = o.getCover(results, release);
        // An empty cover counts as absent: size 0 is turned into -1 so that no results are
        // appended, while negative values pass through unchanged.
        return size == 0 ? -1 : size;
    }
    case 0x1105:
        return o.getVolume ? o.getVolume() : -1;
    case 0x1106:
        return o.getPlaylistName ? text_result(o.getPlaylistName(release), results) : -1;
    case 0x1107:
        return o.getPlayIndex ? text_result(o.getPlayIndex(release), results) : -1;
    case 0x1108:
        return o.getMetaInfo ? record_result(o.getMetaInfo(release), results) : -1;
    case 0x110A:
        return o.getErrorCode ? o.getErrorCode() : -1;
    default:
        return -1;  // resetData is only ever sent by the player
    }
}

// Forwards each command and returns the callback's own result. Only the two removal methods fill a
// result slot; the others answer with the result alone or with slots left at zero.
int32_t orlolink_media_ctrl_dispatch(orlolink_slot* a, uint32_t method, orlolink_slot* results,
                                     orlolink_release_fn*) {
    const ol_media_ctrl o = current(media_ctrl_ops);
    switch (method) {
    case 0x1201:
        return o.setPlayState ? o.setPlayState(a[0].y) : -1;
    case 0x1202:
        return o.setPlayMode ? o.setPlayMode(a[0].y) : -1;
    case 0x1203:
        return o.setVolume ? o.setVolume(a[0].y) : -1;
    case 0x1204:
        return o.playUuid ? o.playUuid(a[0].s, a[1].s) : -1;
    case 0x1205:
        return o.playPrevious ? o.playPrevious() : -1;
    case 0x1206:
        return o.playNext ? o.playNext() : -1;
    case 0x1207:
        return o.setProgress ? o.setProgress(a[0].u) : -1;
    case 0x1208:
        return o.setFileInit ? o.setFileInit(a[0].s, a[1].u) : -1;
    case 0x1209:
        return o.setFileData ? o.setFileData(static_cast<const uint8_t*>(a[0].p), a[1].u) : -1;
    case 0x120A:
        return o.playTrackUuid ? o.playTrackUuid(a[0].s, a[1].s, a[2].s) : -1;
    case 0x120B:
        return o.addToPlaylist ? o.addToPlaylist(a[0].s, a[1].s, texts(a[2]), a[3].u) : -1;
    case 0x120C:
    case 0x120D: {
        // Both methods take the same arguments and reply alike, so they differ only in the
        // callback picked here. Either may be null, which the call below checks.
        const auto call = method == 0x120C ? o.removeFromPlaylist : o.deleteFromPlaylist;
        // Set before the call, and it stays correct afterwards because the callback reorders the
        // array in place. The callback returns how many leading entries the reply should list, and
        // run_handler can cap that number at the count the request gave.
        results[0].p = a[1].p;  // the reply lists entries of the request's own array
        // The decoder's heap array, alive until the reply is encoded: the callback may order it.
        auto* list = const_cast<const char**>(texts(a[1]));
        return call ? call(a[0].s, list, a[2].u) : -1;
    }
    case 0x120E:
        return o.createPlaylist ? o.createPlaylist(a[0].s) : -1;
    case 0x120F:
        return o.deletePlaylist ? o.deletePlaylist(texts(a[0]), a[1].u) : -1;
    case 0x1210:
        return o.renamePlaylist ? o.renamePlaylist(a[0].s, a[1].s) : -1;
    case 0x1211:
        return o.setCoverSize ? o.setCoverSize(a[0].q, a[1].q) : -1;
    default:
        return -1;
    }
}

// The setter and getScanState write their results straight into the slots, unlike start and stop,
// which answer with the result alone.
int32_t orlolink_scan_ctrl_dispatch(orlolink_slot* a, uint32_t method, orlolink_slot* results,
                                    orlolink_release_fn* release) {
    const ol_scan_ctrl o = current(scan_ctrl_ops);
    switch (method) {
    case 0x1501:
        return o.setScanMusic ? o.setScanMusic(a[0].y, results) : -1;
    case 0x1502:
        return o.startScanMusic ? o.startScanMusic(a[0].s) : -1;
    case 0x1503:
        return o.stopScanMusic ? o.stopScanMusic(a[0].s) : -1;
    case 0x1504:
        // Two slots are filled, but there is a single release function, and make_reply calls it
        // for the one slot named by the method's codes.
        return o.getScanState ? o.getScanState(&results[0], &results[1], release) : -1;
    default:
        return -1;
    }
}

int32_t orlolink_device_config_dispatch(orlolink_slot* a, uint32_t method, orlolink_slot* results,
                                        orlolink_release_fn*) {
    const ol_device_config o = current(device_config_ops);
    switch (method) {
    case 0x1401:
        // No release function is passed on, so the application keeps ownership of the text and
        // must leave it valid until the reply is encoded.
        return o.getDeviceConfig ? text_result(o.getDeviceConfig(a[0].s), results) : -1;
    case 0x1402:
        return o.setDeviceConfig ? o.setDeviceConfig(a[0].s, a[1].s) : -1;
    default:
        return -1;
    }
}
