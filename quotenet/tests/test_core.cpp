// The library's export, the receiver list, the notify sinks and the state
// reports of the core object.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "service_fixture.h"

namespace qn_test {
namespace {

// The export is tested from outside, through the built library, and the rest on a core object that
// the fixture creates in the test program. The library is opened once and its handle kept for the
// whole run; a null answer leaves the reason to dlerror. The Core tests register windows or sinks,
// call Broadcast, OnServiceState, OnReceive or MessageNotice directly, and count what the doubles
// recorded. The counts add up over a test, so its steps depend on their order.
QuillGetDllObjectFn LoadExport() {
  static void* module = dlopen(QUILL_BIN_DIR "/Dlls/libquotenet.so", RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  return reinterpret_cast<QuillGetDllObjectFn>(dlsym(module, "QuillGetDllObject"));
}

TEST(QuotenetExport, AnswersOnlyVersion31AndItsTwoObjects) {
  QuillGetDllObjectFn get = LoadExport();
  ASSERT_NE(get, nullptr) << dlerror();
  EXPECT_EQ(get(200, 30), nullptr);
  EXPECT_EQ(get(100, 31), nullptr);
  ASSERT_NE(get(200, 31), nullptr);
  void* request = get(202, 31);
  ASSERT_NE(request, nullptr);
  // The same pointer again: the export hands out one lasting object and does not create one for
  // each call.
  EXPECT_EQ(get(202, 31), request);
  auto* quotenet = static_cast<IQuotenet*>(get(200, 31));
  EXPECT_EQ(quotenet->HasDynamicData(Market("SHHQ"), 83), 0);
  auto* r = static_cast<INetAsyncRequest*>(request);
  EXPECT_EQ(r->GetServiceState(5), 0) << "no connection before a log-in";
  // RTLD_NOLOAD answers a handle only if the library is already loaded, and that handle adds a
  // reference, which the dlclose below gives back.
  void* module = dlopen(QUILL_BIN_DIR "/Dlls/libquotenet.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  // This is the mangled name of the CQuotenet constructor. Asking through the module's handle
  // keeps the test program's own copy of the class out of the search.
  EXPECT_EQ(dlsym(module, "_ZN5quill2qn9CQuotenetC1Ev"), nullptr) << "nothing but the export is visible";
  dlclose(module);
}

class Core : public ServiceFixture {};

TEST_F(Core, ReceiverEntriesMatchTheirKeyOrZeroAndRemoveByKey) {
  PacketWindow all, reports, resets;
  const int zero[] = {0}, seven8[] = {7, 8}, reset[] = {72};
  // The answer is the number of entries added, one for each key; a null window or a null key list
  // adds none.
  EXPECT_EQ(core->AddReceiver(all.GetSafeHwnd(), zero, 1), 1);
  EXPECT_EQ(core->AddReceiver(reports.GetSafeHwnd(), seven8, 2), 2);
  core->AddReceiver(resets.GetSafeHwnd(), reset, 1);
  core->AddReceiver(resets.GetSafeHwnd(), reset, 1);
  EXPECT_EQ(core->AddReceiver(0, zero, 1), 0);
  EXPECT_EQ(core->AddReceiver(all.GetSafeHwnd(), nullptr, 1), 0);

  core->Broadcast(72, 0);
  EXPECT_EQ(all.got.size(), 1u);
  EXPECT_TRUE(reports.got.empty());
  ASSERT_EQ(resets.got.size(), 2u) << "added twice, told twice";
  EXPECT_EQ(resets.got[0].wParam, 72u);
  EXPECT_EQ(resets.got[0].lParam, 0);
  core->Broadcast(8, 0);
  EXPECT_EQ(reports.got.size(), 1u);

  const int eight[] = {8};
  EXPECT_EQ(core->RemoveReceiver(reports.GetSafeHwnd(), eight, 1), 1);
  core->AddReceiver(reports.GetSafeHwnd(), zero, 1);
  core->Broadcast(8, 0);
  EXPECT_EQ(reports.got.size(), 2u) << "its key-0 entry still gets kind 8";
  // The window now holds two entries, 7 and 0, and both match kind 7, so one broadcast raises its
  // count from 2 to 4.
  core->Broadcast(7, 0);
  EXPECT_EQ(reports.got.size(), 4u) << "key 7 and key 0";
  // Both entries go, yet the answer is 1: it does not count the entries removed.
  EXPECT_EQ(core->RemoveReceiver(reports.GetSafeHwnd(), zero, 1), 1);
  core->Broadcast(7, 0);
  EXPECT_EQ(reports.got.size(), 4u) << "key 0 removes every entry of the window";
  EXPECT_EQ(core->RemoveReceiver(reports.GetSafeHwnd(), zero, 1), 0);
  EXPECT_EQ(core->RemoveReceiver(all.GetSafeHwnd(), nullptr, 1), 0);
}

TEST_F(Core, DestroyedWindowLeavesTheReceiverList) {
  auto gone = std::make_unique<PacketWindow>();
  PacketWindow stays;
  const int zero[] = {0};
  core->AddReceiver(gone->GetSafeHwnd(), zero, 1);
  core->AddReceiver(stays.GetSafeHwnd(), zero, 1);
  gone->DestroyWindow();
  // Nobody called RemoveReceiver for the destroyed window; after this walk its entry is gone and
  // the window behind it has still been told.
  core->Broadcast(7, 0);
  EXPECT_EQ(stays.got.size(), 1u);
  ASSERT_EQ(core->Receivers().size(), 1u);
  EXPECT_EQ(core->Receivers()[0].window, stays.GetSafeHwnd());
}

TEST_F(Core, HandlerThatUnregistersDuringBroadcastDoesNotDisturbTheWalk) {
  PacketWindow a, b;
  const int zero[] = {0};
  core->AddReceiver(a.GetSafeHwnd(), zero, 1);
  core->AddReceiver(b.GetSafeHwnd(), zero, 1);
  // The first window takes its own entry out in the middle of the walk. The second must still hear
  // both broadcasts; a walk that skipped an entry after the removal would leave it with one.
  a.onMessage = [&](UINT, WPARAM, LPARAM) { core->RemoveReceiver(a.GetSafeHwnd(), zero, 1); };
  core->Broadcast(7, 0);
  core->Broadcast(7, 0);
  EXPECT_EQ(a.got.size(), 1u);
  EXPECT_EQ(b.got.size(), 2u);
}

TEST_F(Core, StateReportsReachTheSinksWithTheirTexts) {
  core->OnServiceState(5, 0, SERVICESTATE_SIGNING, 0, nullptr, 0);
  core->OnServiceState(5, 0, SERVICESTATE_CREATED, 30006, "签名中心拒绝", 18);
  EXPECT_STREQ(request->GetLastErrorText(), "签名中心拒绝");
  // The code is 30011 and the last argument 10054; the notice has to show the latter, together
  // with the text kept from the call before.
  core->OnServiceState(5, 0, SERVICESTATE_CREATED, 30011, nullptr, 10054);
  EXPECT_STREQ(request->GetLastErrorText(), "签名中心拒绝") << "a failure without text keeps the last text";
  ASSERT_EQ(sink.notices.size(), 3u);
  const Notice& last = sink.notices.back();
  EXPECT_EQ(last.kind, NETNOTIFY_STATE);
  EXPECT_EQ(last.state, SERVICESTATE_CREATED);
  EXPECT_EQ(last.code, 10054) << "the state notice carries the layer's last argument";
  EXPECT_EQ(last.text, "签名中心拒绝");
  EXPECT_TRUE(core->Waits().failed.count(5));
}

TEST_F(Core, PacketsOfThePasswordServiceAndEmptyOnesAreTold) {
  // An empty packet means success on this service and an error on service 5 below, so the service
  // has to be told apart before the length is judged.
  core->OnReceive(SERVICEID_PASSWORD, 0, 0, nullptr, 0);
  core->OnReceive(5, 0, 0, nullptr, 0);
  const uint8_t any[1] = {'A'};
  core->OnReceive(5, 0, 30014, any, 1);
  ASSERT_EQ(sink.notices.size(), 3u);
  EXPECT_EQ(sink.notices[0].serviceId, SERVICEID_PASSWORD);
  EXPECT_EQ(sink.notices[0].text, "成功修改密码！");
  EXPECT_EQ(sink.notices[1].text, "从DDS接收的回应包长度为0！！！");
  EXPECT_EQ(sink.notices[2].code, 30014);
  EXPECT_EQ(sink.notices[2].text.rfind("从服务器接收回应包时发生错误：", 0), 0u);
}

TEST_F(Core, SinkAddedTwiceIsRemovedAndSinksMayLeaveWhileTold) {
  SinkDouble other;
  request->AddNotifySink(&other);
  // Adding a sink that is already in the list takes it out, so "x" does not reach it; the third
  // call, further down, puts it back.
  request->AddNotifySink(&other);
  request->AddNotifySink(nullptr);
  core->MessageNotice(0, "x", 0);
  EXPECT_TRUE(other.notices.empty());
  EXPECT_EQ(sink.notices.size(), 1u);
  request->AddNotifySink(&other);
  // The first sink leaves while it is being told "y". The walk must still go on to the other one,
  // so the first ends with "x" and "y" and the other with "y" and "z".
  sink.onNotice = [&](const Notice&) { request->RemoveNotifySink(&sink); };
  core->MessageNotice(0, "y", 0);
  core->MessageNotice(0, "z", 0);
  EXPECT_EQ(sink.notices.size(), 2u);
  EXPECT_EQ(other.notices.size(), 2u) << "called in order, each once";
  request->RemoveAllNotifySinks();
  core->MessageNotice(0, "w", 0);
  EXPECT_EQ(other.notices.size(), 2u);
}

}  // namespace
}  // namespace qn_test
