// The Views windows' image cache on the simulated engine's threads: pictures read from files on
// the file thread, built and kept on the UI thread, and the cases where no picture comes back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/image_cache.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/image_sim.h"
#include "platform/cef/sim/log_sink.h"

namespace {

namespace fs = std::filesystem;
using client::ImageCache;

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvel-images-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    threads_ = std::make_unique<cef_sim::ScopedEngineThreads>();
    cache_ = new ImageCache();
  }
  void TearDown() override {
    cache_ = nullptr;
    cef_sim::RunUntilIdle();
    threads_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // A picture of files in the test's folder, one per scale (1.0, 2.0, ...).
  ImageCache::ImageInfo Picture(const std::string& id, const std::vector<std::string>& files,
                                bool force_reload = false) {
    ImageCache::ImageInfo info;
    info.id = id;
    float scale = 1.0f;
    for (const std::string& file : files) info.reps.push_back({(dir_ / file).string(), scale++});
    info.force_reload = force_reload;
    return info;
  }

  // Requests the pictures on the UI thread; whether the answer came before LoadImages returned.
  ImageCache::ImageSet Load(const ImageCache::ImageInfoSet& infos, bool* at_once = nullptr) {
    ImageCache::ImageSet result;
    bool answered = false;
    cache_->LoadImages(infos, base::BindOnce(
                                  [](ImageCache::ImageSet* out, bool* done,
                                     const ImageCache::ImageSet& images) {
                                    *out = images;
                                    *done = true;
                                  },
                                  &result, &answered));
    if (at_once) *at_once = answered;
    EXPECT_TRUE(cef_sim::RunUntilIdle());
    EXPECT_TRUE(answered);
    return result;
  }
  // Scale and pixel width of each representation, as "1x16 2x32".
  static std::string Shape(CefRefPtr<CefImage> image) {
    if (!image) return "null";
    std::string text;
    for (const auto& rep : cef_sim::ImageRepresentations(image)) {
      if (!text.empty()) text += " ";
      text += std::to_string(static_cast<int>(rep.scale_factor)) + "x" +
              std::to_string(rep.pixel_width);
    }
    return text;
  }

  fs::path dir_;
  std::unique_ptr<cef_sim::ScopedEngineThreads> threads_;
  CefRefPtr<ImageCache> cache_;
};

TEST_F(ImageCacheTest, EachKindOfPictureGivesItsImageOrNull) {
  WriteFile("icon.1x.png", cef_sim::MakePngHeader(16, 16));
  WriteFile("icon.2x.png", cef_sim::MakePngHeader(32, 32));
  WriteFile("upper.PNG", cef_sim::MakePngHeader(20, 20));
  WriteFile("anim.gif", "GIF89a");
  WriteFile("broken.png", "not a picture");
  WriteFile("half.1x.png", cef_sim::MakePngHeader(24, 24));
  const struct {
    ImageCache::ImageInfo info;
    const char* shape;
    const char* logged;  // "" nothing
  } cases[] = {
      {Picture("icon", {"icon.1x.png", "icon.2x.png"}), "1x16 2x32", ""},
      {Picture("upper", {"upper.PNG"}), "1x20", ""},
      {Picture("__empty", {"icon.1x.png"}), "null", ""},
      {Picture("anim", {"anim.gif"}), "null", "Failed to load image anim from path "},
      {Picture("gone", {"gone.png"}), "null", "Failed to load image gone from path "},
      {Picture("broken", {"broken.png"}), "null", "Failed to create image broken for PNG@1"},
      // A missing 2x file: the picture is still made from its 1x data.
      {Picture("half", {"half.1x.png", "half.2x.png"}), "1x24",
       "Failed to load image half from path "},
  };
  for (const auto& c : cases) {
    cef_sim::ScopedLogCapture log;
    const ImageCache::ImageSet images = Load({c.info});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(Shape(images[0]), c.shape) << c.info.id;
    if (*c.logged) {
      EXPECT_TRUE(log.Contains(c.logged, cef_logging::LOGGING_ERROR)) << c.info.id;
    } else {
      EXPECT_FALSE(log.Contains("Failed to", cef_logging::LOGGING_ERROR)) << c.info.id;
    }
  }
  // "__empty" is never kept; the others are, a failed one as null.
  EXPECT_EQ(Shape(cache_->GetCachedImage("icon")), "1x16 2x32");
  EXPECT_EQ(cache_->GetCachedImage("__empty"), nullptr);
}

TEST_F(ImageCacheTest, AnEmptyRequestAndCachedPicturesAreAnsweredAtOnce) {
  bool at_once = false;
  EXPECT_TRUE(Load({}, &at_once).empty());
  EXPECT_TRUE(at_once);

  WriteFile("a.png", cef_sim::MakePngHeader(16, 16));
  const ImageCache::ImageSet first = Load({Picture("a", {"a.png"})}, &at_once);
  EXPECT_FALSE(at_once) << "the file is read on the file thread";
  const ImageCache::ImageSet again =
      Load({Picture("a", {"a.png"}), Picture("__empty", {})}, &at_once);
  EXPECT_TRUE(at_once);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(again[0]);
  EXPECT_TRUE(again[0] == first[0]) << "the cached image itself";
  EXPECT_EQ(again[1], nullptr);
}

// A picture that failed stays null without being read again; a forced reload reads it anew, as
// it does for a picture that loaded.
TEST_F(ImageCacheTest, AFailedPictureStaysNullUntilAForcedReload) {
  WriteFile("p.png", "garbage");
  EXPECT_EQ(Shape(Load({Picture("p", {"p.png"})})[0]), "null");
  WriteFile("p.png", cef_sim::MakePngHeader(16, 16));
  bool at_once = false;
  EXPECT_EQ(Shape(Load({Picture("p", {"p.png"})}, &at_once)[0]), "null");
  EXPECT_TRUE(at_once) << "the remembered failure, not a new read";

  EXPECT_EQ(Shape(Load({Picture("p", {"p.png"}, /*force_reload=*/true)})[0]), "1x16");
  WriteFile("p.png", cef_sim::MakePngHeader(48, 48));
  EXPECT_EQ(Shape(Load({Picture("p", {"p.png"})})[0]), "1x16");
  EXPECT_EQ(Shape(Load({Picture("p", {"p.png"}, /*force_reload=*/true)})[0]), "1x48");
  EXPECT_EQ(Shape(cache_->GetCachedImage("p")), "1x48");
}

}  // namespace
