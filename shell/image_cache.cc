/*
 * Keeps engine images by picture id and builds missing ones in three hops. LoadImages on the UI
 * thread answers from the map; LoadMissing on the user-blocking file thread reads the bytes of
 * each missing picture; UpdateCache, back on the UI thread, builds the images, stores them and
 * runs the callback. Each hop carries the request list plus a per-slot list of the same length, so
 * slot i always matches request i. Each posted task holds a reference, so the cache lives until
 * the last hop, and the final release deletes it on the UI thread, where the map is used.
 */
#include "shell/image_cache.h"

#include <utility>

#include "common/text_util.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/file_util.h"
#include "shell/resource_util.h"

namespace client {

namespace {

// An id meaning "no image": its slot stays null, and it is never looked up, read or cached.
constexpr char kEmptyId[] = "__empty";

}  // namespace

ImageCache::ImageInfo ImageCache::ImageInfo::WithScales1xAnd2x(const std::string& name) {
  ImageInfo info;
  info.id = name;
  info.reps = {{name + ".1x.png", 1.0f}, {name + ".2x.png", 2.0f}};
  info.internal = true;
  info.force_reload = false;
  return info;
}

ImageCache::ImageCache() = default;

ImageCache::~ImageCache() { CEF_REQUIRE_UI_THREAD(); }

void ImageCache::AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

bool ImageCache::Release() const {
  // Only the caller that takes the count from 1 to 0 deletes the cache. acq_rel makes other
  // threads' earlier writes visible before that delete.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
  ImageCache* self = const_cast<ImageCache*>(this);
  if (CefCurrentlyOn(TID_UI)) {
    delete self;
  } else {
    // Off the UI thread the delete is posted instead, because the destructor requires the UI
    // thread.
    CefPostTask(TID_UI, base::BindOnce([](ImageCache* cache) { delete cache; }, self));
  }
  return true;
}

bool ImageCache::HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

bool ImageCache::HasAtLeastOneRef() const {
  return ref_count_.load(std::memory_order_acquire) >= 1;
}

void ImageCache::LoadImages(const ImageInfoSet& image_info, LoadImagesCallback callback) {
  if (!CefCurrentlyOn(TID_UI)) {
    // Re-posted with a CefRefPtr, so the cache cannot be deleted before the task runs on the UI
    // thread.
    CefPostTask(TID_UI, base::BindOnce(&ImageCache::LoadImages, CefRefPtr<ImageCache>(this),
                                       image_info, std::move(callback)));
    return;
  }
  if (image_info.empty()) {
    std::move(callback).Run(ImageSet());
    return;
  }

  ImageSet images;
  bool missing = false;
  for (const ImageInfo& info : image_info) {
    if (info.id == kEmptyId) {
      images.push_back(nullptr);
      continue;
    }
    auto it = image_map_.find(info.id);
    // force_reload drops a cached entry, including a null one left by an earlier failure, and
    // marks the slot to be read again.
    if (it != image_map_.end() && !info.force_reload) {
      images.push_back(it->second);
      continue;
    }
    if (it != image_map_.end()) image_map_.erase(it);
    images.push_back(nullptr);
    missing = true;
  }

  // When every slot was cached or empty, the callback runs now, synchronously, on the UI thread.
  if (!missing) {
    std::move(callback).Run(images);
    return;
  }
  CefPostTask(TID_FILE_USER_BLOCKING,
              base::BindOnce(&ImageCache::LoadMissing, CefRefPtr<ImageCache>(this), image_info,
                             images, std::move(callback)));
}

CefRefPtr<CefImage> ImageCache::GetCachedImage(const std::string& image_id) {
  CEF_REQUIRE_UI_THREAD();
  auto it = image_map_.find(image_id);
  return it == image_map_.end() ? nullptr : it->second;
}

// static
ImageCache::ImageType ImageCache::GetImageType(const std::string& path) {
  // The extension is lowercased, so "icon.PNG" counts as PNG. A path with no dot, or any other
  // extension, gives TYPE_NONE and so a failed read.
  const std::string extension = ToLower(FileExtensionOf(path));
  if (extension == "png") return TYPE_PNG;
  if (extension == "jpg" || extension == "jpeg") return TYPE_JPEG;
  return TYPE_NONE;
}

void ImageCache::LoadMissing(const ImageInfoSet& image_info, const ImageSet& images,
                             LoadImagesCallback callback) {
  CEF_REQUIRE_FILE_USER_BLOCKING_THREAD();
  ImageContentSet contents;
  for (size_t i = 0; i < image_info.size(); ++i) {
    ImageContent content;
    // Slots already filled from the cache pass their image through, so UpdateCache does not
    // rebuild them.
    if (images[i]) {
      content.image = images[i];
    } else if (image_info[i].id != kEmptyId) {
      // A failed load keeps what was read before the failure.
      LoadImageContents(image_info[i], &content);
    }
    contents.push_back(std::move(content));
  }
  CefPostTask(TID_UI, base::BindOnce(&ImageCache::UpdateCache, CefRefPtr<ImageCache>(this),
                                     image_info, contents, std::move(callback)));
}

// static
bool ImageCache::LoadImageContents(const ImageInfo& info, ImageContent* content) {
  for (const ImageRep& rep : info.reps) {
    const ImageType type = GetImageType(rep.path);
    bool loaded = false;
    std::string bytes;
    if (type != TYPE_NONE) {
      // Resources are read by name; otherwise the path is read as a file with no size limit. Both
      // reads run here on the file thread, where ReadWholeFile is allowed.
      loaded = info.internal ? LoadBinaryResource(rep.path, bytes)
                             : ReadWholeFile(rep.path, &bytes);
    }
    // An empty read fails like an unreadable one, and the first failing rep stops the loop.
    if (!loaded || bytes.empty()) {
      LOG(ERROR) << "Failed to load image " << info.id << " from path " << rep.path;
      return false;
    }
    content->contents.push_back({type, rep.scale_factor, std::move(bytes)});
  }
  return true;
}

void ImageCache::UpdateCache(const ImageInfoSet& image_info, const ImageContentSet& contents,
                             LoadImagesCallback callback) {
  CEF_REQUIRE_UI_THREAD();
  ImageSet images;
  for (size_t i = 0; i < image_info.size(); ++i) {
    const ImageContent& content = contents[i];
    if (content.image) {
      images.push_back(content.image);
      continue;
    }
    if (image_info[i].id == kEmptyId) {
      images.push_back(nullptr);
      continue;
    }
    // Built from the bytes read on the file thread; null when nothing was read or any rep fails to
    // decode.
    CefRefPtr<CefImage> image = CreateImage(image_info[i].id, content);
    images.push_back(image);
    // A picture that failed stays null in the cache until a forced reload.
    image_map_.emplace(image_info[i].id, image);
  }
  std::move(callback).Run(images);
}

// static
CefRefPtr<CefImage> ImageCache::CreateImage(const std::string& image_id,
                                            const ImageContent& content) {
  // No bytes at all, for example when the first rep failed, gives a null image.
  if (content.contents.empty()) return nullptr;
  CefRefPtr<CefImage> image = CefImage::CreateImage();
  for (const RepContent& rep : content.contents) {
    bool added = false;
    if (rep.type == TYPE_PNG) {
      added = image->AddPNG(rep.scale_factor, rep.contents.data(), rep.contents.size());
    } else if (rep.type == TYPE_JPEG) {
      added = image->AddJPEG(rep.scale_factor, rep.contents.data(), rep.contents.size());
    } else {
      return nullptr;
    }
    // One rep that fails to decode discards the whole image, not just that scale.
    if (!added) {
      LOG(ERROR) << "Failed to create image " << image_id << " for "
                 << (rep.type == TYPE_PNG ? "PNG" : "JPG") << "@" << rep.scale_factor;
      return nullptr;
    }
  }
  return image;
}

}  // namespace client
