/*
 * Works out three colours once per process from the main context's background colour and keeps
 * them in file globals. The background is split into channels: a hover shade moves each channel by
 * 75, and the text colour inverts each channel. The ApplyTo overloads push these colours into a
 * window's theme ids, into a menu model and its submenus, and into label buttons and text fields.
 * Each overload changes nothing while the background is 0. The first call must be on the UI
 * thread.
 */
#include "hosting/views/views_style.h"

#include "platform/cef/views/cef_label_button.h"
#include "platform/cef/views/cef_textfield.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_context.h"

namespace client {

namespace {

// Written only once, by MaybeInitialize. After that the colours never change for the life of the
// process.
bool g_initialized = false;
cef_color_t g_background_color = 0;
cef_color_t g_background_hover_color = 0;
cef_color_t g_text_color = 0;

// Packs the channels as 0xAARRGGBB.
constexpr cef_color_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Moves a channel 75 away from the nearer extreme: 200 becomes 125, and 20 becomes 95.
uint32_t Shade(uint32_t c) { return c < 127 ? c + 75 : c - 75; }

void MaybeInitialize() {
  CEF_REQUIRE_UI_THREAD();
  if (g_initialized) return;
  MainContext* context = MainContext::Get();
  // With no main context the background stays 0, and because g_initialized is still set, styling
  // stays off for the whole process.
  g_background_color = context ? context->GetBackgroundColor() : 0;
  if (g_background_color != 0) {
    const uint32_t r = (g_background_color >> 16) & 0xFF;
    const uint32_t g = (g_background_color >> 8) & 0xFF;
    const uint32_t b = g_background_color & 0xFF;
    g_background_hover_color = Argb(255, Shade(r), Shade(g), Shade(b));
    // For example, channels 16, 32 and 48 give a hover colour of 91, 107, 123 and a text colour of
    // 239, 223, 207.
    g_text_color = Argb(255, 255 - r, 255 - g, 255 - b);
  }
  g_initialized = true;
}

enum Role { kBackground, kHover, kText };

struct ThemeColor {
  int id;
  Role role;
};

// The engine's colour identifiers of the window background, hover and text roles.
constexpr ThemeColor kThemeColors[] = {
    {225, kBackground}, {358, kBackground}, {368, kHover},      {369, kHover},
    {375, kText},       {370, kText},       {372, kText},       {374, kText},
    {446, kBackground}, {461, kText},       {1504, kBackground}, {1529, kText},
    {1509, kText},      {1515, kText},      {732, kBackground}, {733, kHover},
    {981, kText},
};

cef_color_t ColorOf(Role role) {
  switch (role) {
    case kBackground:
      return g_background_color;
    case kHover:
      return g_background_hover_color;
    case kText:
      return g_text_color;
  }
  return 0;
}

}  // namespace

bool ViewsStyle::IsSet() {
  MaybeInitialize();
  return g_background_color != 0;
}

void ViewsStyle::ApplyTo(CefRefPtr<CefWindow> window) {
  if (!IsSet() || !window) return;
  for (const ThemeColor& color : kThemeColors) window->SetThemeColor(color.id, ColorOf(color.role));
}

void ViewsStyle::ApplyTo(CefRefPtr<CefMenuModel> menu_model) {
  if (!IsSet() || !menu_model) return;
  // Index -1 sets the menu-wide default colours rather than the colours of a single item.
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT, g_text_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT_HOVERED, g_text_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT_ACCELERATOR, g_background_hover_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT_ACCELERATOR_HOVERED, g_text_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_BACKGROUND, g_background_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_BACKGROUND_HOVERED, g_background_hover_color);
  // Recurses so that every nested submenu gets the same colours.
  for (size_t i = 0; i < menu_model->GetCount(); ++i) {
    if (menu_model->GetTypeAt(i) == MENUITEMTYPE_SUBMENU) ApplyTo(menu_model->GetSubMenuAt(i));
  }
}

void ViewsStyle::ApplyTo(CefRefPtr<CefView> view) {
  if (!IsSet() || !view) return;
  // Only label buttons and text fields are restyled; any other view is left as it is.
  if (CefRefPtr<CefButton> button = view->AsButton()) {
    if (CefRefPtr<CefLabelButton> label = button->AsLabelButton()) {
      label->SetEnabledTextColors(g_text_color);
      label->SetTextColor(CEF_BUTTON_STATE_DISABLED, g_background_hover_color);
    }
  } else if (CefRefPtr<CefTextfield> field = view->AsTextfield()) {
    field->SetTextColor(g_text_color);
  }
}

}  // namespace client
