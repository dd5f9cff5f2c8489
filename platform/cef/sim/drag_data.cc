// Drag data: links, fragments, files and file contents, with copies and read-only views.
#include <mutex>
#include <vector>

#include "platform/cef/sim/drag_data_sim.h"

namespace {

// A single mutex guards every field, so each getter and setter locks. Link, fragment and file data
// can all be set on the same object.
class SimDragData : public CefDragData {
 public:
  // Fields are copied under this object's lock into a new object that has its own mutex, so later
  // changes to either do not reach the other.
  CefRefPtr<CefDragData> Clone() override {
    std::lock_guard<std::mutex> lock(mutex_);
    CefRefPtr<SimDragData> copy(new SimDragData);
    copy->link_url_ = link_url_;
    copy->link_title_ = link_title_;
    copy->fragment_text_ = fragment_text_;
    copy->fragment_html_ = fragment_html_;
    copy->fragment_base_url_ = fragment_base_url_;
    copy->file_name_ = file_name_;
    copy->file_contents_ = file_contents_;
    copy->file_names_ = file_names_;
    copy->file_paths_ = file_paths_;
    return copy.get();
  }
  // Never read-only, so every setter applies.
  bool IsReadOnly() override { return false; }
  bool IsLink() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !link_url_.empty();
  }
  bool IsFile() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !file_paths_.empty() || !file_name_.empty();
  }
  // IsLink and IsFile lock separately, so the answer is not one atomic snapshot. The data counts
  // as a fragment only when it has neither a link URL nor file data.
  bool IsFragment() override { return !IsLink() && !IsFile(); }
  CefString GetLinkURL() override { return Get(link_url_); }
  CefString GetLinkTitle() override { return Get(link_title_); }
  CefString GetFragmentText() override { return Get(fragment_text_); }
  CefString GetFragmentHtml() override { return Get(fragment_html_); }
  CefString GetFragmentBaseURL() override { return Get(fragment_base_url_); }
  CefString GetFileName() override { return Get(file_name_); }
  // Contents are copied under the lock and written outside it. Without a writer only the size is
  // returned, so a caller can learn it first; empty contents write nothing and return 0.
  size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) override {
    std::string contents;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      contents = file_contents_;
    }
    if (!writer) return contents.size();
    if (contents.empty()) return 0;
    // Each item is 1 byte, so the number of items written is the number of bytes.
    return writer->Write(contents.data(), 1, contents.size());
  }
  bool GetFileNames(std::vector<CefString>& names) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns false when no file was added, though `names` is still replaced with the empty list.
    names = file_names_;
    return !names.empty();
  }
  bool GetFilePaths(std::vector<CefString>& paths) override {
    std::lock_guard<std::mutex> lock(mutex_);
    paths = file_paths_;
    return !paths.empty();
  }
  void SetLinkURL(const CefString& url) override { Set(link_url_, url); }
  void SetLinkTitle(const CefString& title) override { Set(link_title_, title); }
  void SetFragmentText(const CefString& text) override { Set(fragment_text_, text); }
  void SetFragmentHtml(const CefString& html) override { Set(fragment_html_, html); }
  void SetFragmentBaseURL(const CefString& base_url) override { Set(fragment_base_url_, base_url); }
  // Clears only the dragged contents and their name; files added with AddFile stay.
  void ResetFileContents() override {
    std::lock_guard<std::mutex> lock(mutex_);
    file_contents_.clear();
    file_name_.clear();
  }
  // Paths and names are appended together, so index i of each list belongs to the same file.
  void AddFile(const CefString& path, const CefString& display_name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    file_paths_.push_back(path);
    file_names_.push_back(display_name);
  }

  // Not part of the CefDragData interface; it is reached through cef_sim::SetDragFileContents.
  void SetFileContents(const std::string& name, const std::string& contents) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_name_ = name;
    file_contents_ = contents;
  }

 private:
  // Returns a copy taken under the lock, so a concurrent Set cannot tear it.
  CefString Get(const CefString& field) {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
  }
  void Set(CefString& field, const CefString& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    field = value;
  }

  std::mutex mutex_;
  CefString link_url_, link_title_, fragment_text_, fragment_html_, fragment_base_url_;
  CefString file_name_;
  std::string file_contents_;
  std::vector<CefString> file_names_, file_paths_;

  IMPLEMENT_REFCOUNTING(SimDragData);
};

}  // namespace

CefRefPtr<CefDragData> CefDragData::Create() { return new SimDragData; }

namespace cef_sim {

void SetDragFileContents(CefRefPtr<CefDragData> data, const std::string& file_name,
                         const std::string& contents) {
  // Drag data of any other implementation fails the dynamic_cast and is left unchanged.
  if (auto* sim = dynamic_cast<SimDragData*>(data.get())) sim->SetFileContents(file_name, contents);
}

}  // namespace cef_sim
