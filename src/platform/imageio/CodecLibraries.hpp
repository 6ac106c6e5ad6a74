// libheif and libjxl, opened when a HEIF, AVIF or JPEG XL image is first read or written instead
// of when a process starts: their load-time initialisers (libhwy's timer calibration, libde265's
// tables) cost every process about 8 ms, and most processes (the browser's decoding services, a
// command line converting JPEGs) never meet such an image. Each library is opened once, by the
// first caller, and stays open; its entry points are its own, called through these pointers.
#pragma once

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>

#include <memory>
#include <string>

namespace lvp::imageio {

#define LV_HEIF_ENTRY_POINTS(X)                         \
    X(heif_context_add_XMP_metadata)                    \
    X(heif_context_add_exif_metadata)                   \
    X(heif_context_alloc)                               \
    X(heif_context_encode_image)                        \
    X(heif_context_free)                                \
    X(heif_context_get_encoder_for_format)              \
    X(heif_context_get_image_handle)                    \
    X(heif_context_get_list_of_top_level_image_IDs)     \
    X(heif_context_get_number_of_top_level_images)      \
    X(heif_context_get_primary_image_ID)                \
    X(heif_context_read_from_memory_without_copy)       \
    X(heif_context_set_maximum_image_size_limit)        \
    X(heif_context_write)                               \
    X(heif_decode_image)                                \
    X(heif_encoder_release)                             \
    X(heif_encoder_set_lossless)                        \
    X(heif_encoder_set_lossy_quality)                   \
    X(heif_encoder_set_parameter_integer)               \
    X(heif_encoder_set_parameter_string)                \
    X(heif_encoding_options_alloc)                      \
    X(heif_encoding_options_free)                       \
    X(heif_image_add_plane)                             \
    X(heif_image_create)                                \
    X(heif_image_get_bits_per_pixel_range)              \
    X(heif_image_get_height)                            \
    X(heif_image_get_plane)                             \
    X(heif_image_get_plane_readonly)                    \
    X(heif_image_get_width)                             \
    X(heif_image_handle_get_height)                     \
    X(heif_image_handle_get_list_of_metadata_block_IDs) \
    X(heif_image_handle_get_list_of_thumbnail_IDs)      \
    X(heif_image_handle_get_luma_bits_per_pixel)        \
    X(heif_image_handle_get_metadata)                   \
    X(heif_image_handle_get_metadata_content_type)      \
    X(heif_image_handle_get_metadata_size)              \
    X(heif_image_handle_get_metadata_type)              \
    X(heif_image_handle_get_number_of_metadata_blocks)  \
    X(heif_image_handle_get_number_of_thumbnails)       \
    X(heif_image_handle_get_raw_color_profile)          \
    X(heif_image_handle_get_raw_color_profile_size)     \
    X(heif_image_handle_get_thumbnail)                  \
    X(heif_image_handle_get_width)                      \
    X(heif_image_handle_has_alpha_channel)              \
    X(heif_image_handle_release)                        \
    X(heif_image_release)                               \
    X(heif_image_set_nclx_color_profile)                \
    X(heif_image_set_raw_color_profile)                 \
    X(heif_nclx_color_profile_alloc)                    \
    X(heif_nclx_color_profile_free)

#define LV_JXL_ENTRY_POINTS(X)            \
    X(JxlColorEncodingSetToSRGB)          \
    X(JxlDecoderCloseInput)               \
    X(JxlDecoderCreate)                   \
    X(JxlDecoderDestroy)                  \
    X(JxlDecoderGetBasicInfo)             \
    X(JxlDecoderGetBoxType)               \
    X(JxlDecoderGetColorAsEncodedProfile) \
    X(JxlDecoderGetColorAsICCProfile)     \
    X(JxlDecoderGetICCProfileSize)        \
    X(JxlDecoderImageOutBufferSize)       \
    X(JxlDecoderProcessInput)             \
    X(JxlDecoderReleaseBoxBuffer)         \
    X(JxlDecoderSetBoxBuffer)             \
    X(JxlDecoderSetDecompressBoxes)       \
    X(JxlDecoderSetImageOutBuffer)        \
    X(JxlDecoderSetInput)                 \
    X(JxlDecoderSetParallelRunner)        \
    X(JxlDecoderSetUnpremultiplyAlpha)    \
    X(JxlDecoderSubscribeEvents)          \
    X(JxlEncoderAddBox)                   \
    X(JxlEncoderAddImageFrame)            \
    X(JxlEncoderAddJPEGFrame)             \
    X(JxlEncoderCloseBoxes)               \
    X(JxlEncoderCloseInput)               \
    X(JxlEncoderCreate)                   \
    X(JxlEncoderDestroy)                  \
    X(JxlEncoderFrameSettingsCreate)      \
    X(JxlEncoderFrameSettingsSetOption)   \
    X(JxlEncoderInitBasicInfo)            \
    X(JxlEncoderInitExtraChannelInfo)     \
    X(JxlEncoderProcessOutput)            \
    X(JxlEncoderSetBasicInfo)             \
    X(JxlEncoderSetColorEncoding)         \
    X(JxlEncoderSetExtraChannelInfo)      \
    X(JxlEncoderSetFrameDistance)         \
    X(JxlEncoderSetFrameLossless)         \
    X(JxlEncoderSetICCProfile)            \
    X(JxlEncoderSetParallelRunner)        \
    X(JxlEncoderStoreJPEGMetadata)        \
    X(JxlEncoderUseBoxes)                 \
    X(JxlEncoderUseContainer)

// libjxl's thread pool lives in a library of its own.
#define LV_JXL_THREADS_ENTRY_POINTS(X) \
    X(JxlThreadParallelRunner)         \
    X(JxlThreadParallelRunnerCreate)   \
    X(JxlThreadParallelRunnerDestroy)

#define LV_ENTRY_POINT(name) decltype(&::name) name = nullptr;
struct HeifLibrary {
    LV_HEIF_ENTRY_POINTS(LV_ENTRY_POINT)
};
struct JxlLibrary {
    LV_JXL_ENTRY_POINTS(LV_ENTRY_POINT)
    LV_JXL_THREADS_ENTRY_POINTS(LV_ENTRY_POINT)
};
#undef LV_ENTRY_POINT

// The library, opened on first use; null when it cannot be, with `why` naming the library file
// and the loader's reason.
const HeifLibrary* openHeifLibrary(std::string& why);
const JxlLibrary* openJxlLibrary(std::string& why);

// libheif's error message for a sentence of ours: some end in a newline; none is "unknown error".
std::string heifMessage(const char* message);

// The library already opened (by a successful call above), for code that only runs after one:
// the deleters of the libraries' objects.
const HeifLibrary& heifLibrary();
const JxlLibrary& jxlLibrary();

// Owners of libjxl's objects.
struct JxlDeleter {
    void operator()(JxlDecoder* d) const { jxlLibrary().JxlDecoderDestroy(d); }
    void operator()(JxlEncoder* e) const { jxlLibrary().JxlEncoderDestroy(e); }
};
struct JxlRunnerDeleter {
    void operator()(void* runner) const { jxlLibrary().JxlThreadParallelRunnerDestroy(runner); }
};
using JxlDecoderOwner = std::unique_ptr<JxlDecoder, JxlDeleter>;
using JxlEncoderOwner = std::unique_ptr<JxlEncoder, JxlDeleter>;
using JxlRunnerOwner = std::unique_ptr<void, JxlRunnerDeleter>;

}  // namespace lvp::imageio
