// Run-time classes and command targets: class records, creation by record,
// and the command and command-UI handlers of a target.
#include <gtest/gtest.h>

#include "cmd_target.h"
#include "win_thread.h"

namespace {

// This macro pair gives a class record but no creating function, unlike the DYNCREATE pair of
// Circle; the null result of CreateObject further down depends on it.
class Shape : public CObject {
  DECLARE_DYNAMIC(Shape)
};
IMPLEMENT_DYNAMIC(Shape, CObject)

class Circle : public Shape {
  DECLARE_DYNCREATE(Circle)

 public:
  static int made;
  Circle() { ++made; }
};
IMPLEMENT_DYNCREATE(Circle, Shape)
int Circle::made = 0;

// Declares no record of its own: it answers with its base's.
class Ring : public Circle {};

class Target : public CCmdTarget {};

}  // namespace

TEST(RuntimeClass, RecordsKnowTheirNameBaseAndCreation) {
  EXPECT_STREQ(RUNTIME_CLASS(Circle)->m_lpszClassName, "Circle");
  EXPECT_TRUE(RUNTIME_CLASS(Circle)->IsDerivedFrom(RUNTIME_CLASS(Shape)));
  EXPECT_TRUE(RUNTIME_CLASS(Circle)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(RUNTIME_CLASS(Shape)->IsDerivedFrom(RUNTIME_CLASS(Circle)));
  EXPECT_FALSE(RUNTIME_CLASS(Shape)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));

  // The counter is static and keeps its value between tests, so the check compares with the count
  // before instead of a fixed number.
  int before = Circle::made;
  std::unique_ptr<CObject> o(RUNTIME_CLASS(Circle)->CreateObject());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Circle::made, before + 1);
  EXPECT_EQ(o->GetRuntimeClass(), RUNTIME_CLASS(Circle));
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(Shape)));
  EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(o->IsKindOf(nullptr));
  EXPECT_EQ(DYNAMIC_DOWNCAST(Circle, o.get()), o.get());
  EXPECT_EQ(DYNAMIC_DOWNCAST(CCmdTarget, o.get()), nullptr);
  // A class without a creating function gives nothing.
  EXPECT_EQ(RUNTIME_CLASS(Shape)->CreateObject(), nullptr);

  Ring ring;
  EXPECT_EQ(ring.GetRuntimeClass(), RUNTIME_CLASS(Circle));
  EXPECT_TRUE(ring.IsKindOf(RUNTIME_CLASS(Shape)));
}

TEST(CmdTarget, CommandsRunByIdCodeAndRangeAndTheLastMappingWins) {
  Target t;
  std::vector<UINT> ran;
  t.MapCommand(100, [&] { ran.push_back(1); });
  t.MapCommandRange(200, 299, [&](UINT id) { ran.push_back(id); });
  // The last argument is the notification code: this handler answers to 300 with code 5 and not
  // with CN_COMMAND.
  t.MapCommand(300, [&] { ran.push_back(3); }, 5);
  EXPECT_TRUE(t.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(t.OnCmdMsg(250, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(t.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));  // another notification code
  EXPECT_TRUE(t.OnCmdMsg(300, 5, nullptr, nullptr));
  EXPECT_FALSE(t.OnCmdMsg(301, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(ran, (std::vector<UINT>{1, 250, 3}));

  // A later mapping (a derived class's) replaces the earlier one.
  t.MapCommand(100, [&] { ran.push_back(11); });
  t.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(ran.back(), 11u);

  // Asking with handler information only tells whether a handler exists.
  int probe = 0;
  // Id 210 lies in the mapped range 200 to 299 and would add an entry if its handler ran, so an
  // unchanged size proves that asking runs nothing.
  size_t count = ran.size();
  EXPECT_TRUE(t.OnCmdMsg(210, CN_COMMAND, nullptr, &probe));
  EXPECT_FALSE(t.OnCmdMsg(400, CN_COMMAND, nullptr, &probe));
  EXPECT_EQ(ran.size(), count);
}

TEST(CmdTarget, TheUpdateOfACommandComesFromItsHandlerOrItsExistence) {
  Target t;
  // The handler captures this by reference, so setting it to true near the end changes the answer
  // without a new mapping.
  bool enable = false;
  t.MapUpdateCommandUI(10, [&](CCmdUI* ui) {
    ui->Enable(enable);
    ui->SetCheck(1);
  });
  t.MapCommand(20, [] {});
  t.MapUpdateCommandUIRange(30, 39, [](CCmdUI* ui) { ui->ContinueRouting(); });

  struct Case {
    const char* name;
    UINT id;
    BOOL disableIfNoHandler;
    BOOL answered;
    bool enabled;
  };
  // Id 21 shows what the flag does: with TRUE the item ends up disabled, with FALSE it keeps the
  // enabled state it started with, and both times DoUpdate reports no answer. Id 35 has an update
  // handler, but its ContinueRouting makes it count like id 21.
  const Case cases[] = {
      {"update handler disables", 10, TRUE, TRUE, false},
      {"command handler only: enabled", 20, TRUE, TRUE, true},
      {"no handler at all: disabled", 21, TRUE, FALSE, false},
      {"no handler, not disabled for it", 21, FALSE, FALSE, true},
      {"a handler that passes on counts as none", 35, TRUE, FALSE, false},
  };
  for (const Case& c : cases) {
    // Each case needs a new object, since DoUpdate leaves its result in the enabled field.
    CCmdUI ui;
    ui.m_nID = c.id;
    EXPECT_EQ(ui.DoUpdate(&t, c.disableIfNoHandler), c.answered) << c.name;
    EXPECT_EQ(ui.enabled, c.enabled) << c.name;
  }
  CCmdUI ui;
  ui.m_nID = 10;
  enable = true;
  ui.DoUpdate(&t, TRUE);
  EXPECT_TRUE(ui.enabled);
  EXPECT_TRUE(ui.checkSet);
  EXPECT_EQ(ui.checked, 1);
}

namespace {

class Worker : public CWinThread {
  DECLARE_DYNCREATE(Worker)

 public:
  static std::atomic<int> ran;
  BOOL InitInstance() override {
    // Stores 1 if the running thread is known as this very object and -1 if not; the initial 0
    // would mean that InitInstance never ran.
    ran = AfxGetThread() == this ? 1 : -1;
    return FALSE;  // no loop: the thread ends
  }
};
IMPLEMENT_DYNCREATE(Worker, CWinThread)
std::atomic<int> Worker::ran{0};

}  // namespace

TEST(RuntimeClass, AThreadStartsFromItsClassAndKnowsItself) {
  // Shape is not a thread class and has no creating function, so no thread starts.
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(Shape)), nullptr);
  // Starting suspended gives the test time to take the handle and turn off m_bAutoDelete. A
  // running Worker ends at once and could delete itself before either was done.
  CWinThread* t = AfxBeginThread(RUNTIME_CLASS(Worker), 0, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->IsKindOf(RUNTIME_CLASS(CWinThread)));
  HANDLE h = t->m_hThread;
  t->m_bAutoDelete = FALSE;
  t->ResumeThread();
  // The wait must come before reading ran and before the delete, as the thread uses the object
  // until it ends.
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(Worker::ran.load(), 1);
  delete t;
}
