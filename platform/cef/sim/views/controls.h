// The simulated Views framework's panels, buttons, text fields and browser views (internal to
// the simulated engine). UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/cef/sim/views/view_base.h"
#include "platform/cef/views/cef_browser_view.h"
#include "platform/cef/views/cef_label_button.h"
#include "platform/cef/views/cef_menu_button.h"
#include "platform/cef/views/cef_panel.h"
#include "platform/cef/views/cef_textfield.h"

namespace cef_sim {

// Holds its delegate for as long as the panel lives and hands it out as the view delegate.
class SimPanel : public PanelImpl<CefPanel> {
 public:
  explicit SimPanel(CefRefPtr<CefPanelDelegate> delegate) : delegate_(delegate) {}
  CefRefPtr<CefViewDelegate> view_delegate() override { return delegate_.get(); }

 private:
  CefRefPtr<CefPanelDelegate> delegate_;
  IMPLEMENT_REFCOUNTING(SimPanel);
};

// Shared by label buttons and menu buttons. It only records text, state, per-state images and
// colours, and the preferred size is estimated from the text length.
template <class I>
class LabelButtonImpl : public ViewImpl<I> {
 public:
  LabelButtonImpl(CefRefPtr<CefButtonDelegate> delegate, const CefString& text)
      : delegate_(delegate), text_(text.ToString()) {
    // this-> is needed because focusable_ comes from a dependent base. Buttons take focus through
    // this flag, while text fields and browser views use TakesFocusAlways.
    this->focusable_ = true;
  }

  CefRefPtr<CefViewDelegate> view_delegate() override { return delegate_.get(); }
  CefSize IntrinsicPreferredSize() override {
    // Width is 16 plus 8 per byte of text, plus 16 for a normal-state image. "OK" gives 32, or 48
    // with an image. The result is raised to the minimum size, and the height is at least 24.
    int width = 16 + 8 * static_cast<int>(text_.size());
    // count is checked first, so operator[] never inserts an entry just to test it.
    if (images_.count(CEF_BUTTON_STATE_NORMAL) && images_[CEF_BUTTON_STATE_NORMAL]) width += 16;
    return CefSize{std::max(width, minimum_size_.width), std::max(24, minimum_size_.height)};
  }
  CefSize IntrinsicMinimumSize() override { return minimum_size_; }

  CefRefPtr<CefButton> AsButton() override { return this; }
  CefRefPtr<CefLabelButton> AsLabelButton() override { return this; }
  // A plain label button is not a menu button, and SimMenuButton overrides this.
  CefRefPtr<CefMenuButton> AsMenuButton() override { return nullptr; }
  void SetState(cef_button_state_t state) override { state_ = state; }
  cef_button_state_t GetState() override { return state_; }
  void SetInkDropEnabled(bool enabled) override { ink_drop_enabled_ = enabled; }
  void SetText(const CefString& text) override { text_ = text.ToString(); }
  CefString GetText() override { return text_; }
  // A null image is still stored. GetImage then returns null for that state, just as for an unset
  // one, and the size estimate treats it as no image.
  void SetImage(cef_button_state_t state, CefRefPtr<CefImage> image) override {
    images_[state] = image;
  }
  CefRefPtr<CefImage> GetImage(cef_button_state_t state) override {
    auto it = images_.find(state);
    return it == images_.end() ? nullptr : it->second;
  }
  void SetTextColor(cef_button_state_t state, cef_color_t color) override {
    text_colors_[state] = color;
  }
  void SetEnabledTextColors(cef_color_t color) override {
    // Only the normal, hovered and pressed colours are set, and the disabled colour is left as it
    // was.
    for (cef_button_state_t state :
         {CEF_BUTTON_STATE_NORMAL, CEF_BUTTON_STATE_HOVERED, CEF_BUTTON_STATE_PRESSED}) {
      text_colors_[state] = color;
    }
  }
  void SetMinimumSize(const CefSize& size) override { minimum_size_ = size; }

  CefRefPtr<CefButtonDelegate> button_delegate() const { return delegate_; }
  bool ink_drop_enabled() const { return ink_drop_enabled_; }
  const std::map<int, cef_color_t>& text_colors() const { return text_colors_; }

 private:
  CefRefPtr<CefButtonDelegate> delegate_;
  std::string text_;
  cef_button_state_t state_ = CEF_BUTTON_STATE_NORMAL;
  bool ink_drop_enabled_ = false;
  std::map<cef_button_state_t, CefRefPtr<CefImage>> images_;
  std::map<int, cef_color_t> text_colors_;
  CefSize minimum_size_;
};

class SimLabelButton : public LabelButtonImpl<CefLabelButton> {
 public:
  using LabelButtonImpl::LabelButtonImpl;
  IMPLEMENT_REFCOUNTING(SimLabelButton);
};

// One delegate serves twice: the base holds it as the button delegate, and menu_delegate_ is used
// for OnMenuButtonPressed in TriggerMenu.
class SimMenuButton : public LabelButtonImpl<CefMenuButton> {
 public:
  SimMenuButton(CefRefPtr<CefMenuButtonDelegate> delegate, const CefString& text)
      : LabelButtonImpl(delegate.get(), text), menu_delegate_(delegate) {}
  CefRefPtr<CefMenuButton> AsMenuButton() override { return this; }
  void TriggerMenu() override;

 private:
  CefRefPtr<CefMenuButtonDelegate> menu_delegate_;
  IMPLEMENT_REFCOUNTING(SimMenuButton);
};

// Stores only its text and colour. Its preferred size is a fixed 200 by 24.
class SimTextfield : public ViewImpl<CefTextfield> {
 public:
  explicit SimTextfield(CefRefPtr<CefTextfieldDelegate> delegate) : delegate_(delegate) {}
  CefRefPtr<CefViewDelegate> view_delegate() override { return delegate_.get(); }
  CefSize IntrinsicPreferredSize() override { return CefSize{200, 24}; }
  // Focus is accepted whatever focusable_ says.
  bool TakesFocusAlways() const override { return true; }

  CefRefPtr<CefTextfield> AsTextfield() override { return this; }
  void SetText(const CefString& text) override { text_ = text.ToString(); }
  CefString GetText() override { return text_; }
  void SetTextColor(cef_color_t color) override { text_color_ = color; }

  CefRefPtr<CefTextfieldDelegate> textfield_delegate() const { return delegate_; }
  cef_color_t text_color() const { return text_color_; }

 private:
  CefRefPtr<CefTextfieldDelegate> delegate_;
  std::string text_;
  cef_color_t text_color_ = 0;
  IMPLEMENT_REFCOUNTING(SimTextfield);
};

// Creates its browser the first time it is attached to a window, as a child of that window's
// native handle. The browser's close callback reaches the view only through a weak pointer to
// alive_.
class SimBrowserView : public ViewImpl<CefBrowserView> {
 public:
  SimBrowserView(CefRefPtr<CefClient> client, const std::string& url,
                 CefRefPtr<CefDictionaryValue> extra_info,
                 CefRefPtr<CefRequestContext> request_context,
                 CefRefPtr<CefBrowserViewDelegate> delegate);
  ~SimBrowserView() override;

  CefRefPtr<CefViewDelegate> view_delegate() override { return delegate_.get(); }
  CefSize IntrinsicPreferredSize() override {
    // Zero unless explicit_size_ holds a size, so in a box layout the view gets only its flex
    // share of the free space.
    return explicit_size_ ? *explicit_size_ : CefSize();
  }
  CefSize IntrinsicMinimumSize() override;
  bool TakesFocusAlways() const override { return true; }
  void OnAttached(SimWindow* window) override;

  CefRefPtr<CefBrowserView> AsBrowserView() override { return this; }
  // Null until the view is first attached, and again after OnBrowserClosed moves the browser out.
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefView> GetChromeToolbar() override { return nullptr; }
  cef_runtime_style_t GetRuntimeStyle() override { return runtime_style_; }

  CefRefPtr<CefBrowserViewDelegate> browser_view_delegate() const { return delegate_; }

 private:
  void OnBrowserClosed();

  CefRefPtr<CefClient> client_;
  std::string url_;
  CefRefPtr<CefDictionaryValue> extra_info_;
  CefRefPtr<CefRequestContext> request_context_;
  CefRefPtr<CefBrowserViewDelegate> delegate_;
  // Chrome unless the delegate asked for Alloy at construction. It is fixed after that.
  cef_runtime_style_t runtime_style_;
  CefRefPtr<CefBrowser> browser_;
  // Stops a second browser from being created when the view is attached again, even after the
  // first browser has closed.
  bool browser_created_ = false;
  SimWindow* attached_to_ = nullptr;  // the window the view is in, or null
  // The browser's close callback holds only a weak copy, and the destructor resets this pointer
  // first, so a close that comes after destruction does nothing.
  std::shared_ptr<SimBrowserView*> alive_;
  IMPLEMENT_REFCOUNTING(SimBrowserView);
};

}  // namespace cef_sim
