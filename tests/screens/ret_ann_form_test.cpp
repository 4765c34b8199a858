/*
 * Drives the return and annulment window through its two interfaces and through its own screen
 * keyboard button. One form object stands behind three globals, RetAnnForm, ReturnView and
 * ReturnWindow, which are set and cleared together. A click on the button asks the probe touch
 * screen driver for text, and that text comes back as a command to Dispatch, which records it and
 * may change the mode or even replace the window. The screen size comes from a hook, so it has to
 * be set before a form is made.
 */
#include "screens/ret_ann_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "control/pos_window.h"
#include "control/return_window_view.h"
#include "platform/screen_rule.h"
#include "platform/text.h"
#include "station/notice.h"
#include "station/station_state.h"
#include "tests/support/device_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/probe_driver.h"

namespace {

TScreenSize g_screen{640, 480};
TScreenSize TestScreen() { return g_screen; }

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<std::string> g_texts;
// A QPointer turns null when its window is deleted, so a test can tell a window that was only
// released from one that is gone.
std::vector<QPointer<TRetAnnForm>> g_released;
// What the dispatcher does in the test: the accepted item code goes on to
// the refund; "new" ends the document and begins the next in one command.
bool Dispatch(std::uint8_t code, const char* text, std::int32_t length) {
  // A null text or a length of zero or less counts as nothing typed; the length, not a terminating
  // zero, ends the text.
  const std::string typed = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "";
  g_texts.push_back(typed);
  if (code == pcEnter && typed == "4600") SetMode(cmRefund);
  if (code == pcEnter && typed == "new") {
    // The pointer is taken before FreeReturnWindow, which sets RetAnnForm to null.
    g_released.push_back(RetAnnForm);
    FreeReturnWindow();
    MakeReturnWindow()->SetWindowCaption(Cp("Возврат товара"));
    ReturnWindow->ShowWindow(true);
    SetMode(cmReturnItem);
  }
  CommandDone = 1;
  return true;
}

class RetAnnFormTest : public DeviceFixture {
 protected:
  RetAnnFormTest() {
    ScreenSizeHook = &TestScreen;
    g_screen = {640, 480};
    ModeStack = TModeStack{};
    SetMode(cmSeniorMenu);
    g_texts.clear();
    g_released.clear();
    ProcessCommandHandler = &Dispatch;
    // A fatal ASSERT returns from its function and so cannot stand in a constructor; EXPECT can.
    EXPECT_TRUE(CreatePOSWindow(1));
    UseRetAnnForm();
  }
  ~RetAnnFormTest() override {
    // This body runs before touch_ and the base fixture are destroyed, so the form goes while the
    // devices it may ask are still there.
    FreeRetAnnForm();
    ReturnWindowFactory = nullptr;
    FreeNotifyBox();
    NotifyBoxFactory = nullptr;
    ScreenSizeHook = nullptr;
    DestroyPOSWindow();
    ProcessCommandHandler = nullptr;
  }
  TProbeDriver& AddTouchScreen(const std::string& typed) {
    // The probe driver takes its behaviour from this text: the name makes it count as a touch
    // screen, and kbd_text is what its keyboard gives back as typed.
    touch_ = std::make_unique<TProbeDriver>(folder_, "touch.so",
                                            "name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n");
    EXPECT_NE(manager_->AddDevice(touch_->Path()), nullptr);
    return *touch_;
  }
  // Changes what the keyboard returns next without loading another driver. AddTouchScreen has to
  // come first, as touch_ is null until then.
  void Answer(const std::string& typed) { touch_->Configure("name=" POS_TOUCH_SCREEN_NAME "\nkbd_text=" + typed + "\n"); }
  TRetAnnForm& Window() {
    EXPECT_NE(MakeReturnWindow(), nullptr);
    return *RetAnnForm;
  }

  std::unique_ptr<TProbeDriver> touch_;
};

TEST_F(RetAnnFormTest, OuterSizeByTheScreenAtTheTopLeftOnTopWithoutTitleButtons) {
  // Only the three listed 4:3 sizes scale the form, by 306 / 480 of the height: 600 gives 382.5,
  // rounded to 383, and 768 gives 489.6, rounded to 490. Other screens get the 640 x 306 form,
  // even 800 x 480, whose width alone would match.
  const struct {
    TScreenSize screen;
    QSize outer;
  } cases[] = {{{640, 480}, {640, 306}}, {{800, 600}, {800, 383}}, {{1024, 768}, {1024, 490}},
               {{1280, 1024}, {640, 306}}, {{800, 480}, {640, 306}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.Width << "x" << c.screen.Height);
    g_screen = c.screen;
    // The old form goes first, so that the next one is laid out for the new g_screen.
    FreeRetAnnForm();
    TRetAnnForm& form = Window();
    EXPECT_FALSE(form.isVisible());
    form.ShowWindow(true);
    RunEventLoopOnce();
    EXPECT_EQ(form.frameGeometry().size(), c.outer);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(0, 0));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // The mask joins several flags, so this holds only when none of them is set.
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
    // Every control stays inside, the prompt band at the bottom.
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(form.rect().contains(w->geometry())) << w->objectName().toStdString();
    // QRect::bottom() is top + height - 1, hence the last row of the form is height() - 1.
    EXPECT_EQ(form.Panel1->geometry().bottom(), form.height() - 1);
  }
  // The form has both interfaces as bases, and their addresses inside the object may differ, so
  // each global is compared after a cast to its own type.
  EXPECT_EQ(ReturnView, static_cast<TReturnView*>(RetAnnForm));
  EXPECT_EQ(ReturnWindow, static_cast<TReturnWindowView*>(RetAnnForm));
}

TEST_F(RetAnnFormTest, TheDocumentAndTheDispatcherWriteItsParts) {
  TRetAnnForm& form = Window();
  TReturnView& view = *ReturnView;
  view.SetLabelText(TReturnLabel::Label2, "   42");
  view.SetLabelText(TReturnLabel::Label4, "   150.00");
  // The list grows to the caption, then "b", then "a" pushed in before "b". Position 5 lies past
  // the end and the line is dropped, not appended; SetLine(2) turns "b" into "c", and
  // DeleteLine(7) finds nothing to delete. Three lines remain.
  view.InsertLine(0, Cp("Чек аннулирования"));
  view.InsertLine(1, "b");
  view.InsertLine(1, "a");
  view.InsertLine(5, "x");  // past the end
  view.SetLine(2, "c");
  view.DeleteLine(7);
  ASSERT_EQ(view.LineCount(), 3);
  EXPECT_EQ(form.ListBox1->item(0)->text(), U("Чек аннулирования"));
  EXPECT_EQ(form.ListBox1->item(1)->text(), U("a"));
  EXPECT_EQ(form.ListBox1->item(2)->text(), U("c"));
  form.ListBox1->setCurrentRow(1);
  view.ClearSelection();
  EXPECT_TRUE(form.ListBox1->selectedItems().isEmpty());
  EXPECT_EQ(form.Label2->text(), U("   42"));
  EXPECT_EQ(form.Label4->text(), U("   150.00"));

  TReturnWindowView& window = *ReturnWindow;
  window.SetWindowCaption(Cp("Чек аннулирования"));
  EXPECT_EQ(form.windowTitle(), U("Чек аннулирования"));
  // isVisible() is true only while the window itself is shown, so the form has to be on the screen
  // before the captions can be checked.
  window.ShowWindow(false);
  const std::vector<QLabel*> captions = {form.Label17, form.Label6, form.Label8, form.Label10, form.Label12,
                                         form.Label15};
  for (QLabel* l : captions) EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
  window.SetLineField(TReturnField::Quantity, "   0.000");
  window.SetLineField(TReturnField::Price, "   45.00");
  window.SetLineField(TReturnField::Discount, " 5.00%");
  window.SetLineField(TReturnField::Sum, "    0.00");
  window.SetLineField(TReturnField::Maximum, "   2.000");
  window.ShowLineFields(true);
  for (QLabel* l : captions) EXPECT_TRUE(l->isVisible()) << l->objectName().toStdString();
  EXPECT_EQ(form.Label7->text(), U("   0.000"));
  EXPECT_EQ(form.Label9->text(), U("   45.00"));
  EXPECT_EQ(form.Label11->text(), U(" 5.00%"));
  EXPECT_EQ(form.Label16->text(), U("   2.000"));
  window.SetPromptLine(Cp(" ВВЕДИТЕ КОЛИЧЕСТВО, НАЖМИТЕ F9 И \"ENTER\""));
  EXPECT_EQ(form.Label14->text(), U(" ВВЕДИТЕ КОЛИЧЕСТВО, НАЖМИТЕ F9 И \"ENTER\""));
  window.ShowLineFields(false);
  for (QLabel* l : captions) EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
  // Hiding the captions also empties the values, so no number of this line is left for the next
  // one.
  for (QLabel* l : {form.Label7, form.Label9, form.Label11, form.Label13, form.Label16}) EXPECT_TRUE(l->text().isEmpty());
}

TEST_F(RetAnnFormTest, FreedAndMadeAgainInOneCommandTheOldWindowGoesOnlyAfterIt) {
  AddTouchScreen("new");
  SetMode(cmReturnItem);
  TRetAnnForm& first = Window();
  first.ShowWindow(true);
  ASSERT_TRUE(first.bScrKbd->isVisible());
  QPointer<TRetAnnForm> old(&first);
  // The next document begins inside the command the old window's own button sent.
  first.bScrKbd->click();
  // One entry means the click reached Dispatch once, and the window released there was the one
  // that owned the button.
  ASSERT_EQ(g_released.size(), 1u);
  EXPECT_EQ(g_released[0], old);
  ASSERT_NE(RetAnnForm, nullptr);
  EXPECT_NE(RetAnnForm, old.data());
  EXPECT_EQ(ReturnView, static_cast<TReturnView*>(RetAnnForm));
  EXPECT_EQ(ReturnWindow, static_cast<TReturnWindowView*>(RetAnnForm));
  // The click handler of the old window is still on the stack while Dispatch frees it. Deleting
  // the window at once would destroy the button under its own handler, so it is only hidden and
  // its deletion waits for the event loop.
  ASSERT_FALSE(old.isNull()) << "still there while its handler runs";
  EXPECT_FALSE(old->isVisible());
  EXPECT_TRUE(RetAnnForm->isVisible());
  EXPECT_TRUE(RetAnnForm->bScrKbd->isVisible());
  EXPECT_EQ(RetAnnForm->windowTitle(), U("Возврат товара"));
  QPointer<TRetAnnForm> current(RetAnnForm);
  RunEventLoopOnce();
  EXPECT_TRUE(old.isNull());
  EXPECT_FALSE(current.isNull());
  // Freed between commands: gone once the loop runs, nothing left pointing at it.
  FreeReturnWindow();
  // The globals are null as soon as the call returns, although the object itself lives until the
  // loop runs.
  EXPECT_EQ(RetAnnForm, nullptr);
  EXPECT_EQ(ReturnView, nullptr);
  EXPECT_EQ(ReturnWindow, nullptr);
  RunEventLoopOnce();
  EXPECT_TRUE(current.isNull());
}

TEST_F(RetAnnFormTest, ScreenKeyboardButtonOnlyForTheItemCodeOfAReturnWithoutACheck) {
  // Without a touch screen it never shows.
  SetMode(cmReturnItem);
  Window().ShowWindow(true);
  EXPECT_FALSE(RetAnnForm->bScrKbd->isVisible());
  // Calling the handler directly shows that it sends nothing without a touch screen, whether or
  // not the button can be seen.
  RetAnnForm->bScrKbdClick();
  EXPECT_TRUE(g_texts.empty());
  FreeRetAnnForm();

  AddTouchScreen("");
  SetMode(cmDocument);
  Window().ShowWindow(true);
  EXPECT_FALSE(RetAnnForm->bScrKbd->isVisible()) << "a document by check";
  FreeRetAnnForm();
  SetMode(cmReturnItem);
  TRetAnnForm& form = Window();
  form.ShowWindow(true);
  ASSERT_TRUE(form.bScrKbd->isVisible());
  // The rows run on one form and in this order: the first two leave the mode at cmReturnItem,
  // which the next click needs, and "4600" makes Dispatch set cmRefund, after which the button
  // hides itself.
  const struct {
    const char* typed;
    std::vector<std::string> sent;
    bool staysVisible;
    std::int32_t mode;
  } cases[] = {
      {"", {}, true, cmReturnItem},                 // nothing typed, nothing sent
      {"123", {"123"}, true, cmReturnItem},         // a code the catalog does not hold
      {"4600", {"4600"}, false, cmRefund},          // accepted: on to the refund
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Answer(c.typed);
    g_texts.clear();
    form.bScrKbd->click();
    EXPECT_EQ(g_texts, c.sent);
    EXPECT_EQ(form.bScrKbd->isVisible(), c.staysVisible);
    EXPECT_EQ(CommandMode, c.mode);
  }
  bool asked = false;
  // Each keyboard line in the log overwrites the result, so the last request decides. It must be
  // unmasked, since an item code is no secret, and carry the prompt for cmReturnItem.
  for (const std::string& line : touch_->Log())
    if (line.rfind("kbd ", 0) == 0)
      asked = line.find(" masked=0 prompt=" + ScreenKeyboardPrompt(cmReturnItem)) != std::string::npos;
  EXPECT_TRUE(asked);
}

}  // namespace
