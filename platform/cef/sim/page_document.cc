/*
 * Scans HTML with a forgiving tag reader to pull out a page's title, elements with an id, inline
 * classic scripts, icon links and subresources, and to produce its readable text. ReadTag is the
 * shared step: ParsePage and PageText walk from one '<' to the next and treat anything that does
 * not read as a tag as text. Both jump over script and style bodies by searching for the end tag
 * without regard to case. Element text comes from TextOf, which counts nested tags of the same
 * name to find the matching end tag. Relative addresses are resolved with Boost.URL and fall back
 * to the raw value when resolving fails.
 */
#include "platform/cef/sim/page_document.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace cef_sim {

namespace {

std::string Lower(std::string text) {
  // Converts through unsigned char, so bytes above 0x7F are not passed to tolower as negative
  // values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Position of `needle` in `html` from `from`, compared without case; npos when missing.
size_t FindNoCase(const std::string& html, const std::string& needle, size_t from) {
  // `from` is clamped to the string's size, so a start past the end yields npos.
  auto it = std::search(html.begin() + static_cast<std::ptrdiff_t>(std::min(from, html.size())),
                        html.end(), needle.begin(), needle.end(), [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                        });
  return it == html.end() ? std::string::npos : static_cast<size_t>(it - html.begin());
}

// Only the seven listed references are decoded; all others are copied unchanged. The output is not
// scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
      {"&apos;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, value] : kEntities) {
        const std::string e(entity);
        if (text.compare(i, e.size(), e) == 0) {
          out += value;
          // Moves past the rest of the reference; the loop's ++i then steps over its last
          // character.
          i += e.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i]);
  }
  return out;
}

struct Tag {
  // Fields of one tag as read by ReadTag; a later call clears the attributes before filling them
  // again.
  std::string name;  // lower case; "/name" for an end tag
  std::map<std::string, std::string> attributes;
  size_t end = 0;  // just after '>'
};

// Reads the tag that starts at `pos` ('<'); false when it is not a tag.
bool ReadTag(const std::string& html, size_t pos, Tag& tag) {
  size_t i = pos + 1;
  bool closing = false;
  if (i < html.size() && html[i] == '/') {
    closing = true;
    ++i;
  }
  const size_t name_start = i;
  // A name is made of letters, digits and '-'. So "< b" or "<!doctype" reads no name, and the
  // caller keeps the '<' as text.
  while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-'))
    ++i;
  if (i == name_start) return false;
  tag.name = (closing ? "/" : "") + Lower(html.substr(name_start, i - name_start));
  tag.attributes.clear();
  while (i < html.size() && html[i] != '>') {
    // Spaces and slashes between attributes are skipped, so "<br/>" and "<img src=x />" both read.
    if (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/') {
      ++i;
      continue;
    }
    const size_t attr_start = i;
    while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) &&
           html[i] != '=' && html[i] != '>' && html[i] != '/')
      ++i;
    std::string name = Lower(html.substr(attr_start, i - attr_start));
    std::string value;
    while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        const size_t value_end = html.find(quote, i);
        // A quote that never closes makes the whole '<' not a tag.
        if (value_end == std::string::npos) return false;
        value = html.substr(i, value_end - i);
        i = value_end + 1;
      } else {
        const size_t value_start = i;
        // An unquoted value runs to whitespace or '>', and a '/' stays in it. For example, "<a
        // href=/x/>" gives "/x/".
        while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) &&
               html[i] != '>')
          ++i;
        value = html.substr(value_start, i - value_start);
      }
    }
    // For a repeated attribute the first one wins. An attribute without '=' gets an empty value.
    if (!name.empty() && !tag.attributes.count(name)) tag.attributes[name] = DecodeEntities(value);
  }
  // The input ended before '>', so this is not a tag.
  if (i >= html.size()) return false;
  tag.end = i + 1;
  return true;
}

bool IsVoid(const std::string& tag) {
  static const char* kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                "link", "meta", "source", "track", "wbr"};
  return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* v) { return tag == v; });
}

// The text inside the element whose start tag ends at `from`, up to its matching end tag.
std::string TextOf(const std::string& html, const std::string& tag, size_t from) {
  std::string text;
  // Depth starts at 1 for the element itself. Each nested start tag of the same name raises it and
  // each end tag lowers it. For example, "a<b>c</b>d</b>" read for "b" gives "acd".
  int depth = 1;
  size_t i = from;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    text += html.substr(i, (lt == std::string::npos ? html.size() : lt) - i);
    if (lt == std::string::npos) break;
    Tag inner;
    if (!ReadTag(html, lt, inner)) {
      text.push_back('<');
      i = lt + 1;
      continue;
    }
    if (inner.name == tag) ++depth;
    if (inner.name == "/" + tag && --depth == 0) break;
    i = inner.end;
  }
  return DecodeEntities(text);
}

bool IsClassicScript(const std::map<std::string, std::string>& attributes) {
  // A script with src is never collected. A missing or empty type counts as classic, and so do the
  // two JavaScript types, compared without case.
  if (attributes.count("src")) return false;  // external scripts are not fetched
  auto it = attributes.find("type");
  if (it == attributes.end() || it->second.empty()) return true;
  const std::string type = Lower(it->second);
  return type == "text/javascript" || type == "application/javascript";
}

std::string Resolve(const std::string& base, const std::string& href) {
  auto base_url = boost::urls::parse_uri(base);
  auto ref = boost::urls::parse_uri_reference(href);
  // The href comes back unchanged when the base, the reference or the resolution fails.
  if (!base_url || !ref) return href;
  boost::urls::url resolved;
  if (boost::urls::resolve(*base_url, *ref, resolved)) return std::string(resolved.buffer());
  return href;
}

}  // namespace

PageDocument ParsePage(const std::string& html, const std::string& page_url) {
  PageDocument page;
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    if (lt == std::string::npos) break;
    // A comment is skipped whole; one without "-->" runs to the end of the page.
    if (html.compare(lt, 4, "<!--") == 0) {
      const size_t end = html.find("-->", lt + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    Tag tag;
    if (!ReadTag(html, lt, tag)) {
      i = lt + 1;
      continue;
    }
    i = tag.end;
    if (tag.name == "script" || tag.name == "img" || tag.name == "iframe") {
      auto src = tag.attributes.find("src");
      // Only a non-empty src is recorded, and the name field is filled only for an iframe that has
      // a name attribute.
      if (src != tag.attributes.end() && !src->second.empty())
        page.resources.push_back({tag.name, Resolve(page_url, src->second),
                                  tag.name == "iframe" && tag.attributes.count("name")
                                      ? tag.attributes.at("name")
                                      : std::string()});
    }
    if (tag.name == "script" || tag.name == "style") {
      // The body is skipped as raw text, so a '<' inside a script is never read as a tag. `i`
      // stops at the end tag, which is then read as "/script" and ignored.
      const size_t end = FindNoCase(html, "</" + tag.name, tag.end);
      const size_t body_end = end == std::string::npos ? html.size() : end;
      if (tag.name == "script" && IsClassicScript(tag.attributes)) {
        const int line =
            1 + static_cast<int>(std::count(html.begin(), html.begin() + tag.end, '\n'));
        page.scripts.push_back({html.substr(tag.end, body_end - tag.end), line});
      }
      i = end == std::string::npos ? html.size() : end;
      continue;
    }
    // Only the first title is kept.
    if (tag.name == "title" && page.title.empty()) page.title = TextOf(html, "title", tag.end);
    if (tag.name == "link") {
      auto rel = tag.attributes.find("rel");
      auto href = tag.attributes.find("href");
      if (rel != tag.attributes.end() && href != tag.attributes.end() &&
          Lower(rel->second).find("icon") != std::string::npos) {
        page.icon_urls.push_back(Resolve(page_url, href->second));
      }
    }
    auto id = tag.attributes.find("id");
    // End tags are excluded, and void elements get no text.
    if (id != tag.attributes.end() && !tag.name.empty() && tag.name[0] != '/') {
      PageElement element;
      element.id = id->second;
      element.tag = tag.name;
      element.attributes = tag.attributes;
      if (!IsVoid(tag.name)) element.text = TextOf(html, tag.name, tag.end);
      page.elements.push_back(std::move(element));
    }
  }
  return page;
}

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof(buffer), "\\u%04x", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace cef_sim

namespace cef_sim {

std::string PageText(const std::string& html) {
  std::string text;
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    text += html.substr(i, (lt == std::string::npos ? html.size() : lt) - i);
    if (lt == std::string::npos) break;
    Tag tag;
    if (!ReadTag(html, lt, tag)) {
      text.push_back('<');
      i = lt + 1;
      continue;
    }
    i = tag.end;
    // Content that is never shown as text.
    if (tag.name == "script" || tag.name == "style" || tag.name == "title") {
      const size_t close = FindNoCase(html, "</" + tag.name, i);
      // Without a closing tag, the rest of the page is dropped from the text.
      if (close == std::string::npos) break;
      const size_t gt = html.find('>', close);
      // Continues after the end tag's '>'.
      i = gt == std::string::npos ? html.size() : gt + 1;
    }
  }
  return DecodeEntities(text);
}

}  // namespace cef_sim
