// Named pictures turned into engine images for the Views windows and kept by name. Bytes are read
// on the engine's user-blocking file thread; images are built, cached and handed to the callback
// on the UI thread. The root-window manager makes one cache and shares it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cef/cef_callback.h"
#include "platform/cef/cef_image.h"

namespace client {

class ImageCache {
 public:
  struct ImageRep {
    std::string path;
    float scale_factor = 1.0f;
  };

  struct ImageInfo {
    // A picture read from the program's resources "<name>.1x.png" and "<name>.2x.png".
    static ImageInfo WithScales1xAnd2x(const std::string& name);

    std::string id;  // "__empty" stands for no image
    std::vector<ImageRep> reps;
    bool internal = false;  // the paths name resources of type 256, else files
    bool force_reload = false;
  };
  using ImageInfoSet = std::vector<ImageInfo>;
  using ImageSet = std::vector<CefRefPtr<CefImage>>;
  // One image (or null) per requested picture, in order; runs on the UI thread.
  using LoadImagesCallback = base::OnceCallback<void(const ImageSet&)>;

  ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Any thread.
  void LoadImages(const ImageInfoSet& image_info, LoadImagesCallback callback);
  // The cached image, or null (UI thread).
  CefRefPtr<CefImage> GetCachedImage(const std::string& image_id);

  void AddRef() const;
  // The last release deletes the cache on the UI thread.
  bool Release() const;
  bool HasOneRef() const;
  bool HasAtLeastOneRef() const;

 private:
  enum ImageType { TYPE_NONE, TYPE_PNG, TYPE_JPEG };

  struct RepContent {
    ImageType type;
    float scale_factor;
    std::string contents;
  };
  struct ImageContent {
    std::vector<RepContent> contents;
    CefRefPtr<CefImage> image;
  };
  using ImageContentSet = std::vector<ImageContent>;

  ~ImageCache();

  static ImageType GetImageType(const std::string& path);
  static bool LoadImageContents(const ImageInfo& info, ImageContent* content);
  static CefRefPtr<CefImage> CreateImage(const std::string& image_id,
                                         const ImageContent& content);
  void LoadMissing(const ImageInfoSet& image_info, const ImageSet& images,
                   LoadImagesCallback callback);
  void UpdateCache(const ImageInfoSet& image_info, const ImageContentSet& contents,
                   LoadImagesCallback callback);

  mutable std::atomic<int32_t> ref_count_{0};
  // UI thread only.
  std::map<std::string, CefRefPtr<CefImage>> image_map_;
};

}  // namespace client
