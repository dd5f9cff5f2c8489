// The accessibility model of a windowless browser as an Active Accessibility client sees it:
// walking the tree, names, roles, values, locations, hit tests and focus, and how clears, frame
// trees and broken node data are handled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hosting/osr/osr_accessibility_model.h"
#include "hosting/osr/osr_accessible_object.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "tests/hosting/osr/accessible_client.h"
#include "tests/hosting/osr/cef_value_from_json.h"

namespace {

using client::OsrAccessibilityModel;
using client::OsrAccessibleObject;
using orvel_test::CefValueFromText;
using orvel_test::ChildId;
using orvel_test::ChildOf;
using orvel_test::NameOf;
using orvel_test::RoleOf;
using orvel_test::Self;
using orvel_test::Take;

// The page of an exam: a web view with a button and an answer field; the button has the focus.
constexpr char kPage[] = R"({'ax_tree_id':'page','updates':[{
  'tree_data':{'has_tree_data':true,'focus_id':2,'focused_tree_id':'page'},
  'nodes':[
    {'id':1,'role':'webView','child_ids':[2,3],'location':{'x':0,'y':0,'width':800,'height':600},
     'attributes':{'name':'Exam'}},
    {'id':2,'role':'button','child_ids':[],'offset_container_id':1,
     'location':{'x':10.9,'y':20,'width':100,'height':30},
     'attributes':{'name':'Next','description':'Go on'}},
    {'id':'3','role':'textField','location':{'x':10,'y':60,'width':200,'height':30},
     'attributes':{'name':'Answer','value':'42','scrollX':'4'}}],
  'root_id':1}]})";

// The host window's client area is at (100, 50) on the screen and is 800 x 600; the view fills it
// as a child, and the browser's window handle is the view, so screen positions and focus events go
// through it.
class OsrAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = L"AxHost";
    RegisterClassExW(&window_class);
    host_ = CreateWindowExW(0, L"AxHost", L"Exam window", WS_POPUP | WS_VISIBLE, 100, 50, 800,
                            600, nullptr, nullptr, nullptr, nullptr);
    view_ = CreateWindowExW(0, L"AxHost", L"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, host_,
                            nullptr, nullptr, nullptr);
    browser_ = cef_sim::SimBrowser::Create(7);
    browser_->SetWindowHandle(view_);
    model_ = std::make_unique<OsrAccessibilityModel>(CefValueFromText(kPage), browser_.get());
  }
  // The model goes first so that its objects give back their strings before the check that every
  // string was freed.
  void TearDown() override {
    model_.reset();
    EXPECT_EQ(win_sim::OutstandingStrings(), 0);
    browser_ = nullptr;
    win_sim::Reset();
  }

  // Null when the model has no root, as after a clear; otherwise the root node's own accessible
  // object.
  OsrAccessibleObject* Root() {
    client::OsrAccessibilityNode* root = model_->GetRootNode();
    return root ? root->GetNativeAccessibleObject(nullptr) : nullptr;
  }
  void Update(const std::string& text) { model_->UpdateAccessibilityTree(CefValueFromText(text)); }

  HWND host_ = nullptr;
  HWND view_ = nullptr;
  CefRefPtr<cef_sim::SimBrowser> browser_;
  std::unique_ptr<OsrAccessibilityModel> model_;
};

// Child ids are 1-based positions among a node's children: 1 is the button (node 2) and 2 is the
// field (node 3). The web view is a grouping and a button's default action is Push.
TEST_F(OsrAccessibilityTest, AClientWalksTheTreeWithNamesRolesAndValues) {
  OsrAccessibleObject* root = Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(NameOf(root), L"Exam");
  EXPECT_EQ(RoleOf(root), ROLE_SYSTEM_GROUPING);
  LONG count = 0;
  ASSERT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  IAccessible* button = ChildOf(root, 1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(NameOf(button), L"Next");
  EXPECT_EQ(RoleOf(button), ROLE_SYSTEM_PUSHBUTTON);
  BSTR description = nullptr;
  button->get_accDescription(Self(), &description);
  EXPECT_EQ(Take(description), L"Go on");
  BSTR action = nullptr;
  EXPECT_EQ(button->get_accDefaultAction(Self(), &action), S_OK);
  EXPECT_EQ(Take(action), L"Push");

  IAccessible* field = ChildOf(root, 2);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(RoleOf(field), ROLE_SYSTEM_TEXT);
  BSTR value = nullptr;
  field->get_accValue(Self(), &value);
  EXPECT_EQ(Take(value), L"42");

  // Up again: the button's parent is the page, the page's parent the host window's object.
  IDispatch* parent = nullptr;
  ASSERT_EQ(button->get_accParent(&parent), S_OK);
  // The button's parent is the very root object, not a new wrapper.
  EXPECT_EQ(parent, static_cast<IDispatch*>(root));
  parent->Release();
  ASSERT_EQ(root->get_accParent(&parent), S_OK);
  IAccessible* window_object = nullptr;
  parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&window_object));
  // Above the page sits the host window's own accessible object, named after the window's title.
  EXPECT_EQ(NameOf(window_object), L"Exam window");
  EXPECT_EQ(RoleOf(window_object), ROLE_SYSTEM_CLIENT);
  window_object->Release();
  parent->Release();
  button->Release();
  field->Release();
}

// Node positions become screen positions through their containers and the window, and hit tests
// answer the object itself or nothing.
TEST_F(OsrAccessibilityTest, LocationsAreOnTheScreenAndHitTestsAnswerTheObjectItself) {
  IAccessible* button = ChildOf(Root(), 1);
  ASSERT_NE(button, nullptr);
  LONG left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(button->accLocation(&left, &top, &width, &height, Self()), S_OK);
  // 10.9 truncated to 10, inside the page at 0,0, in a window whose client area is at 100,50.
  EXPECT_EQ(left, 110);
  EXPECT_EQ(top, 70);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 30);

  VARIANT hit{};
  // (150, 80) lies inside the button's screen rectangle 110 to 210 by 70 to 100; (50, 30) lies
  // outside it and answers VT_EMPTY.
  ASSERT_EQ(button->accHitTest(150, 80, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, CHILDID_SELF);
  ASSERT_EQ(button->accHitTest(50, 30, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_EMPTY);

  // The field scrolled 4 pixels sideways (an id given as text).
  IAccessible* field = ChildOf(Root(), 2);
  ASSERT_EQ(field->accLocation(&left, &top, &width, &height, Self()), S_OK);
  // 10 minus 4 of scrolling plus the window's 100.
  EXPECT_EQ(left, 106);
  field->Release();
  button->Release();
}

// Roles map to fixed Active Accessibility numbers; a heading, the empty role and any role not in
// the table are clients (10).
TEST_F(OsrAccessibilityTest, RolesFollowTheTableAndUnknownRolesAreClients) {
  const struct {
    const char* role;
    LONG expected;
  } cases[] = {{"alert", 8},          {"popUpButton", 57},      {"genericContainer", 20},
               {"image", 40},         {"link", 30},             {"menuListPopup", 11},
               {"treeItem", 36},      {"tabList", 60},          {"progressIndicator", 48},
               {"radioButton", 45},   {"splitter", 21},         {"staticText", 41},
               {"titleBar", 1},       {"window", 9},            {"client", 10},
               {"heading", 10},       {"", 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(client::AccessibilityRoleOf(c.role), c.expected) << c.role;
  }
}

TEST_F(OsrAccessibilityTest, FocusMovesAreAnnouncedOnceAndFollowedByTheClient) {
  // Counts focus events sent for the view's client object whose child id is the node's id, not its
  // position among siblings.
  auto focus_events = [this](LONG node) {
    int count = 0;
    for (const auto& e : win_sim::WinEvents()) {
      if (e.event == EVENT_OBJECT_FOCUS && e.hwnd == view_ &&
          e.object_id == static_cast<LONG>(OBJID_CLIENT) && e.child_id == node) {
        ++count;
      }
    }
    return count;
  };
  // The first update named the focus before its nodes existed: nothing to announce yet.
  EXPECT_EQ(focus_events(2), 0);
  VARIANT focus{};
  ASSERT_EQ(Root()->get_accFocus(&focus), S_OK);
  // The root's focus is the focused node as a separate object; the client must release it.
  ASSERT_EQ(focus.vt, VT_DISPATCH);
  EXPECT_EQ(NameOf(static_cast<IAccessible*>(focus.pdispVal)), L"Next");
  focus.pdispVal->Release();

  const std::string focus_field =
      "{'ax_tree_id':'page','updates':[{'tree_data':{'has_tree_data':true,'focus_id':3,"
      "'focused_tree_id':'page'}}]}";
  Update(focus_field);
  // The same focus sent twice is announced once: only a change of focus raises the event.
  Update(focus_field);
  EXPECT_EQ(focus_events(3), 1);
  IAccessible* field = ChildOf(Root(), 2);
  ASSERT_EQ(field->get_accFocus(&focus), S_OK);
  // Asked of the focused object itself, the answer is CHILDID_SELF.
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, CHILDID_SELF);
  field->Release();

  // Tree data that says it has none changes nothing.
  Update("{'ax_tree_id':'page','updates':[{'tree_data':{'has_tree_data':false,'focus_id':2,"
         "'focused_tree_id':'page','parent_tree_id':'other'}}]}");
  EXPECT_EQ(focus_events(2), 0);
  EXPECT_NE(model_->GetRootNode(), nullptr);
}

// Clearing the root node drops it and its children from the model; objects the client still holds
// stay alive but answer with errors, until an update with a new root gives the model a root again.
TEST_F(OsrAccessibilityTest, ClearingTheRootDisconnectsObjectsUntilANewRootArrives) {
  IAccessible* button = ChildOf(Root(), 1);
  ASSERT_NE(button, nullptr);
  Update("{'ax_tree_id':'page','updates':[{'node_id_to_clear':1}]}");
  EXPECT_EQ(model_->GetRootNode(), nullptr);
  EXPECT_EQ(model_->GetNode("page", 2), nullptr);
  BSTR name = nullptr;
  // A disconnected object answers a name or child count with E_INVALIDARG but a role with
  // CO_E_OBJNOTCONNECTED.
  EXPECT_EQ(button->get_accName(Self(), &name), E_INVALIDARG);
  VARIANT role{};
  EXPECT_EQ(button->get_accRole(Self(), &role), CO_E_OBJNOTCONNECTED);
  LONG count = 0;
  EXPECT_EQ(button->get_accChildCount(&count), E_INVALIDARG);
  button->Release();

  Update("{'ax_tree_id':'page','updates':[{'tree_data':{'has_tree_data':true},"
         "'nodes':[{'id':5,'role':'dialog','attributes':{'name':'Done'}}],'root_id':5}]}");
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(NameOf(Root()), L"Done");
}

// A child tree id on a node hangs the other tree's root under it; clearing that root removes only
// the child, not the page's own root.
TEST_F(OsrAccessibilityTest, AFrameTreeAddsAChildAndClearingItsRootKeepsThePageRoot) {
  // The node's attributes are replaced as a whole, so the field loses its scroll offset.
  Update("{'ax_tree_id':'page','updates':[{'nodes':[{'id':3,'attributes':{'childTreeId':'frame',"
         "'name':'Answer'}}]}]}");
  Update("{'ax_tree_id':'frame','updates':[{'tree_data':{'has_tree_data':true,"
         "'parent_tree_id':'page'},'nodes':[{'id':10,'role':'staticText',"
         "'location':{'x':5,'y':5,'width':50,'height':10},'attributes':{'name':'Question'}}],"
         "'root_id':10}]}");
  IAccessible* field = ChildOf(Root(), 2);
  ASSERT_NE(field, nullptr);
  LONG count = 0;
  field->get_accChildCount(&count);
  EXPECT_EQ(count, 1);
  IAccessible* question = ChildOf(field, 1);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(NameOf(question), L"Question");
  // Placed inside the frame's node (whose new attributes ended its scrolling): (5 + 10, 5 + 60)
  // in the window, whose client area is at 100,50 on the screen.
  LONG left = 0, top = 0, width = 0, height = 0;
  question->accLocation(&left, &top, &width, &height, Self());
  EXPECT_EQ(left, 115);
  EXPECT_EQ(top, 115);

  // The frame's root is cleared; the field's child count drops to zero.
  Update("{'ax_tree_id':'frame','updates':[{'node_id_to_clear':10}]}");
  EXPECT_NE(model_->GetRootNode(), nullptr);
  EXPECT_EQ(NameOf(Root()), L"Exam");
  field->get_accChildCount(&count);
  EXPECT_EQ(count, 0);
  question->Release();
  field->Release();
}

// Node data whose child and container links form cycles must not hang location lookups or keep
// nodes alive after a clear.
TEST_F(OsrAccessibilityTest, NodeDataThatPointsBackUpNeitherLoopsNorLeaks) {
  // The button names the page as its child and the field as its offset container, which names
  // the button back.
  Update("{'ax_tree_id':'page','updates':[{'nodes':["
         "{'id':2,'child_ids':[1,2],'offset_container_id':3},"
         "{'id':3,'offset_container_id':2}]}]}");
  IAccessible* button = ChildOf(Root(), 1);
  ASSERT_NE(button, nullptr);
  LONG left = 0, top = 0, width = 0, height = 0;
  // The location lookup returns even though the offset containers name each other.
  EXPECT_EQ(button->accLocation(&left, &top, &width, &height, Self()), S_OK);
  Update("{'ax_tree_id':'page','updates':[{'node_id_to_clear':1}]}");
  // Clearing the root removes every node, including those reachable only through the cycle.
  EXPECT_EQ(model_->GetNode("page", 1), nullptr);
  EXPECT_EQ(model_->GetNode("page", 2), nullptr);
  EXPECT_EQ(model_->GetNode("page", 3), nullptr);
  VARIANT hit{};
  EXPECT_EQ(button->accHitTest(0, 0, &hit), CO_E_OBJNOTCONNECTED);
  button->Release();
}

// Each malformed update is skipped without touching node 2, except the location entry that names
// the tree, the id and bounds, which moves the button to (1, 2) with size 3 x 4.
TEST_F(OsrAccessibilityTest, UpdatesOfTheWrongShapeAreSkipped) {
  // A list where a dictionary is expected, then a dictionary without updates.
  model_->UpdateAccessibilityTree(CefValueFromText("[1,2]"));
  model_->UpdateAccessibilityTree(CefValueFromText("{'ax_tree_id':'page'}"));
  // An update that is a number, a node id given as non-numeric text and a node without an id.
  Update("{'ax_tree_id':'page','updates':[7,{'nodes':[{'id':'x2'},{'role':'link'}]}]}");
  // A single dictionary where a list of location changes is expected.
  model_->UpdateAccessibilityLocation(CefValueFromText("{'id':2}"));
  model_->UpdateAccessibilityLocation(CefValueFromText(
      "[{'ax_tree_id':'page','id':2,'new_location':{'bounds':{'x':1,'y':2,'width':3,'height':4}}},"
      "{'ax_tree_id':'page','id':99,'new_location':{}},{'id':2}]"));
  const client::OsrAccessibilityNode* button = model_->GetNode("page", 2);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->location(), CefRect(1, 2, 3, 4));
  EXPECT_EQ(button->role().ToString(), "button");
}

}  // namespace
