// The type registry and the user's type switches.
#include <gtest/gtest.h>

#include "LibraryTestSupport.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

TEST(LVUTType, OneObjectPerIdentifierWithItsDescription) {
    auto jpeg = LVUTType::typeWithIdentifier("public.jpeg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg.get(), LVUTType::typeWithIdentifier("public.jpeg").get());
    EXPECT_EQ(jpeg.get(), LVUTType::typeForExtension(".JPG").get());
    EXPECT_EQ(jpeg->description(), "JPEG image (jpg, jpeg, jpe, jfif)");
    EXPECT_TRUE(jpeg->comformsToIdentifier("public.image"));
    EXPECT_FALSE(LVUTType::typeWithIdentifier(""));
    // A type without extensions shows its description alone.
    EXPECT_EQ(LVUTType::typeWithIdentifier("public.image")->description(), "image");
    EXPECT_EQ(LVUTType::typeWithIdentifier("org.example.new")->description(), "org.example.new");
}

TEST(LVUTType, FormatTestsAreExact) {
    EXPECT_TRUE(LVResourceManager::isJPEGImageType("public.jpeg"));
    EXPECT_TRUE(LVResourceManager::isImageType("com.nikon.raw-image"));
    EXPECT_TRUE(LVResourceManager::isRAWImageType("com.nikon.raw-image"));
    EXPECT_FALSE(LVResourceManager::isRAWImageType("public.jpeg"));
    // HEIC conforms to HEIF but is not "the HEIF type"; likewise nothing but public.tiff is TIFF,
    // although the TIFF-based RAW formats share its container.
    EXPECT_TRUE(LVUTType::typeWithIdentifier("public.heic")->comformsToIdentifier("public.heif"));
    EXPECT_FALSE(LVResourceManager::isTIFFImageType("com.canon.cr2-raw-image"));
    EXPECT_FALSE(LVResourceManager::isImageType("public.image"));
}

TEST(LVUTType, SwitchesFollowAndFeedTheSetting) {
    lvp::UserDefaults defaults(lvtest::scratchDir() / "settings.plist");
    defaults.set(kLVUndesirableFileTypesKey,
                 lvp::Value(lvp::Array{"public.png", "com.nikon.raw-image", "not.a.type"}));
    LVResourceManager::applyUndesirableFileTypes(defaults);
    const auto allowed = LVUTType::allowedTypeIdentifiers();
    EXPECT_TRUE(allowed.contains("public.jpeg"));
    EXPECT_FALSE(allowed.contains("public.png"));
    EXPECT_FALSE(allowed.contains("com.nikon.raw-image"));
    EXPECT_EQ(allowed.size(), LVResourceManager::availableFileTypes().size() - 2);

    // Switch the RAW types off as the preferences' command does; the setting lists exactly the
    // types that are off, in the sorted order of the list.
    for (const auto& t : LVResourceManager::availableFileTypes())
        if (LVResourceManager::isRAWImageType(t->typeIdentifier())) t->setAvailable(false);
    LVResourceManager::storeUndesirableFileTypes(defaults);
    std::vector<std::string> expected;
    for (const auto& t : LVResourceManager::availableFileTypes())
        if (!t->isAvailable()) expected.push_back(t->typeIdentifier());
    std::vector<std::string> stored;
    for (const auto& v : defaults.array(kLVUndesirableFileTypesKey)) stored.push_back(*v.string());
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), "public.png") != stored.end());

    defaults.remove(kLVUndesirableFileTypesKey);
    LVResourceManager::applyUndesirableFileTypes(defaults);
    EXPECT_EQ(LVUTType::allowedTypeIdentifiers().size(),
              LVResourceManager::availableFileTypes().size());
}

}  // namespace
