// What the simulated renderer takes from a page's HTML: its title, its elements with an id, its
// inline scripts and its icon links. A small tolerant scanner, not an HTML parser: enough for the
// pages the system and its tests load.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cef_sim {

struct PageElement {
  std::string id;
  std::string tag;   // lower case
  std::string text;  // the text inside, tags removed
  std::map<std::string, std::string> attributes;  // names in lower case
};

struct PageScript {
  std::string code;
  int line;  // the line of the page where the code starts, 1-based
};

// A resource the page asks for while it loads: a <script src>, <img src> or <iframe src>.
struct PageResource {
  std::string tag;  // "script", "img" or "iframe"
  std::string url;  // resolved against the page
  std::string name;  // an iframe's name attribute
};

struct PageDocument {
  std::string title;  // empty when the page has none
  std::vector<PageElement> elements;
  std::vector<PageScript> scripts;       // inline classic scripts, in page order
  std::vector<std::string> icon_urls;    // <link rel="icon"> addresses, resolved against the page
  std::vector<PageResource> resources;   // in page order
};

PageDocument ParsePage(const std::string& html, const std::string& page_url);

// The page's text as a reader sees it: tags removed, scripts, styles and the title left out,
// character references decoded.
std::string PageText(const std::string& html);

// The text as a JSON string literal (quotes included).
std::string JsonQuote(const std::string& text);

}  // namespace cef_sim
