// Tests of --action arguments: value names and numbers, refusals that list the choices, the modes
// a setting selects, quoting, watermark text tokens, and the examples `lumivorant actions KIND`
// prints.
#include <gtest/gtest.h>

#include "../bitmap/KernelBitmaps.hpp"
#include "../support/ScratchDir.hpp"
#include "app/ActionArguments.hpp"
#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"
#include "convert/stages/LVWatermarkTextPattern.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace {

using lvp::Value;
namespace kb = kernel_bitmaps;

// The tests read a null stage as a refusal whose sentence is in *message; notes, when given,
// collects the remarks made when a setting switches a mode on the caller's behalf.
std::shared_ptr<LVConvertStage> parse(const std::string& argument, std::string* message,
                                      std::vector<std::string>* notes = nullptr) {
    return lv::cli::stageFromActionArgument(argument, message, notes);
}

}  // namespace

// Refused before any photo is read, with a message that names the choices.
TEST(ActionArguments, RefusalsListTheChoices) {
    struct Case {
        const char* argument;
        const char* says;
    };
    // Each case keeps only a distinctive fragment of the refusal, matched as a substring. Some
    // trace the parser's rules: "scale:50%%" and "scale:-5%" are not read as short forms and fall
    // through to a setting name, and the unquoted comma in "Sea, Sun" splits off " Sun" as a
    // setting. The curves hint scales the 0 to 1 points by 255: 0.5 becomes 127.5 and 0.7 becomes
    // 178.5.
    const std::vector<Case> cases = {
        {"scale:scaleMode=6",
         "takes percent, long-edge, short-edge, megapixels, long-and-short-edge or "
         "width-and-height (or 0 to 5), not “6”"},
        {"scale:scaleMode=fit", "not “fit”"},
        {"rotate:rotate=45", "takes none, 90-left, 180 or 90-right (or 0 to 3), not “45”"},
        {"rotate:45",
         "its short forms are rotate:-90|270 (90-left), rotate:180|-180 (180) or "
         "rotate:90|-270 (90-right)"},
        {"scale:0%",
         "the short form “0%” of the action “scale” needs scaleInPercentage a number "
         "from 1 to 1000 percent, not 0"},
        {"scale:50%%", "has no setting “50%%”"},
        {"scale:-5%", "has no setting “-5%”"},
        {"scale:2048x", "has no setting “2048x”"},
        {"scale:40000", "needs scaleToEdge a number from 1 to 30000 pixels, not 40000"},
        {"scale:50%,scaleMode=long-edge",
         "“scaleInPercentage” of the action “scale” is used only when scaleMode is percent"},
        {"crop:anchor=middle", "top-left, top, top-right, left, center, right, bottom-left"},
        {"grayscale:method=10", "bt601 or bt709 (or 0 to 8)"},
        {"scale:scaleToEdge=2048",
         "“scaleToEdge” of the action “scale” is used only when scaleMode is long-edge, "
         "short-edge, long-and-short-edge or width-and-height"},
        {"watermarktext:hasOutline=yes,color=#FF0000",
         "“color” of the action “watermarktext” is used only when hasOutline is no, not yes"},
        {"watermarktext:textOffsetXInPixels=5,textOffsetXInPercent=5",
         "“textOffsetXInPercent” of the action “watermarktext” is used only when "
         "textOffsetXCalculatesInPercent is percent, not pixels"},
        {"curves:pointsA=0:0/0.5:0.7/1:1",
         "these points all lie within 0 to 1, which would darken the photo to black: for levels "
         "write 0:0/127.5:178.5/255:255"},
        {"curves:pointsR=0:0/300:255", "0 to 255 (levels)"},
        {"curves:pointsG=0:0", "at least two points"},
        {"curves:pointsB=100:0/50:255", "in increasing x"},
        {"setrating:rating=9", "a whole number from 0 to 5 stars, not “9”"},
        {"scale:scaleInPercentage=0", "a number from 1 to 1000 percent"},
        {"watermarktext:tokens={camera}", "“{camera}” names no token; the tokens are {date}"},
        {"watermarktext:tokens={date:yy/MM}", "The options of “{date:yy/MM}” are not understood"},
        {"watermarktext:tokens={width:upper}", "not understood: none"},
        {"watermarktext:tokens=a {date", "is not closed"},
        {"watermarkimage:imageURL=/nonexistent/logo.png", "the path of an existing file"},
        {"watermarktext:opacity=1.5", "from 0 to 1"},
        {"sharpness:amount=0.25", "has no setting “amount”; its settings are sharpness"},
        {"sharpen:sharpness=0.5", "unknown action “sharpen”"},
        {"addkeyword:keywords=Sea, Sun",
         "has no setting “ Sun”; its settings are keywords, "
         "removesExistingKeywords. A value that holds a comma "
         "goes in double quotes"},
        {"99", "unknown action “99”"},
        {"watermarktext:tiles=maybe", "takes yes or no, not “maybe”"},
        {"trim:trimsInPercent=metres", "takes pixels or percent (or no, yes)"},
    };
    for (const Case& c : cases) {
        // The trace names the argument in any failure, since every case runs inside one test.
        SCOPED_TRACE(c.argument);
        std::string message;
        EXPECT_EQ(parse(c.argument, &message), nullptr);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// Modes by name or number; a setting used by one mode only selects it, with a note.
TEST(ActionArguments, ValueNamesNumbersAndSelectedModes) {
    struct Case {
        const char* argument;
        std::vector<std::pair<const char*, Value>> expected;
        std::size_t notes;
    };
    // Expected values show the numbering the parser uses: scale modes percent 0, long-edge 1,
    // megapixels 3, width-and-height 5; rotate none 0, 90-left 1, 180 2, 90-right 3. Action,
    // setting and value names match regardless of case, as does the "X" of a size. Bare degrees
    // count clockwise, so "rotate:90" is 90-right and both -90 and 270 are 90-left. Only the last
    // four cases expect a note, since only there does a setting switch a mode.
    const std::vector<Case> cases = {
        {"scale:scaleMode=long-edge,scaleToEdge=2048",
         {{"scaleMode", Value(1)}, {"scaleToEdge", Value(2048.0)}},
         0},
        {"scale:scaleMode=5,scaleToEdge=800,scaleToEdge2=600,enlarges=no",
         {{"scaleMode", Value(5)}, {"enlarges", Value(false)}},
         0},
        {"Scale:SCALEMODE=Width-And-Height", {{"scaleMode", Value(5)}}, 0},
        {"rotate:rotate=90-left,flip=horizontal", {{"rotate", Value(1)}, {"flip", Value(1)}}, 0},
        {"rotate:rotate=180", {{"rotate", Value(2)}}, 0},
        // What people type: degrees clockwise, and sizes with their unit.
        {"rotate:90", {{"rotate", Value(3)}}, 0},
        {"rotate:-90", {{"rotate", Value(1)}}, 0},
        {"rotate:270", {{"rotate", Value(1)}}, 0},
        {"rotate:180", {{"rotate", Value(2)}}, 0},
        {"rotate:rotate=90,flip=vertical", {{"rotate", Value(3)}, {"flip", Value(2)}}, 0},
        {"scale:50%", {{"scaleMode", Value(0)}, {"scaleInPercentage", Value(50.0)}}, 0},
        {"scale:12.5%", {{"scaleMode", Value(0)}, {"scaleInPercentage", Value(12.5)}}, 0},
        {"scale:2048", {{"scaleMode", Value(1)}, {"scaleToEdge", Value(2048.0)}}, 0},
        {"scale:2048,enlarges=no",
         {{"scaleMode", Value(1)}, {"scaleToEdge", Value(2048.0)}, {"enlarges", Value(false)}},
         0},
        {"scale:1920X1080",
         {{"scaleMode", Value(5)}, {"scaleToEdge", Value(1920.0)}, {"scaleToEdge2", Value(1080.0)}},
         0},
        {"scale:12mp", {{"scaleMode", Value(3)}, {"scaleToMegapixels", Value(12.0)}}, 0},
        {"rotate:rotate=3", {{"rotate", Value(3)}}, 0},
        {"crop:anchor=top-left,cropMethod=fixed",
         {{"anchor", Value(5)}, {"cropMethod", Value(1)}},
         0},
        {"watermarkrect:rectPositionMask=bottom-right", {{"rectPositionMask", Value(10)}}, 0},
        {"grayscale:method=bt709", {{"method", Value(8)}}, 0},
        {"colorprofile:renderingIntent=perceptual", {{"renderingIntent", Value(3)}}, 0},
        {"addborder:borderPosition=around,addsInPercent=percent",
         {{"borderPosition", Value(true)}, {"addsInPercent", Value(true)}},
         0},
        // A text colour shows only without the (hollow) outline: given alone, it turns it off.
        {"watermarktext:color=#FF0000", {{"hasOutline", Value(false)}}, 1},
        {"watermarktext:textOffsetXInPixels=10",
         {{"textOffsetXCalculatesInPercent", Value(false)}, {"textOffsetXInPixels", Value(10.0)}},
         1},
        // A tile spacing in pixels needs tiling on and the spacing in pixels.
        {"watermarkimage:tileOffsetXInPixels=30",
         {{"tiles", Value(true)}, {"tileOffsetXCalculatesInPercent", Value(false)}},
         1},
        {"watermarktext:tiles=yes,tileOffsetYInPixels=30",
         {{"tileOffsetYCalculatesInPercent", Value(false)}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string message;
        std::vector<std::string> notes;
        auto stage = parse(c.argument, &message, &notes);
        // A refused argument ends the whole test here, with the refusal printed.
        ASSERT_NE(stage, nullptr) << message;
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(stage->valueForKey(key), value) << key;
        EXPECT_EQ(notes.size(), c.notes);
        // What was given is in use: nothing asked for is left without effect.
        for (const LVStageParameter& p : stage->parameters())
            if (std::string(c.argument).find(std::string(p.archiveName()) + "=") !=
                std::string::npos) {
                // A parameter counts as given when its archive name followed by "=" appears in the
                // argument, so short forms such as "scale:50%" are not checked here;
                // "scaleToEdge=" is not a substring of "scaleToEdge2=", so the two stay apart.
                EXPECT_TRUE(stage->isParameterInUse(p.index)) << p.name;
            }
    }
}

// Commas inside quotes or braces stay in the value; "\," and "\"" write a comma and a quote.
TEST(ActionArguments, QuotedValuesKeepTheirCommas) {
    std::string message;
    // Quoted, the comma stays in the value and the quotes are dropped; the comma after the closing
    // quote still separates removesExistingKeywords.
    auto keywords =
        parse(R"(addkeyword:keywords="Sea, Sun",removesExistingKeywords=yes)", &message);
    ASSERT_NE(keywords, nullptr) << message;
    EXPECT_EQ(keywords->valueForKey("keywords"), Value("Sea, Sun"));
    EXPECT_EQ(keywords->valueForKey("removesExistingKeywords"), Value(true));

    auto owner = parse(R"(setcopyrightandowner:copyright=\"Ann\"\, 2024,owner=Ann)", &message);
    ASSERT_NE(owner, nullptr) << message;
    EXPECT_EQ(owner->valueForKey("copyright"), Value("\"Ann\", 2024"));

    auto text =
        parse(R"(watermarktext:tokens="© {owner}, {date:MMM dd, yyyy}",hasShadow=no)", &message);
    ASSERT_NE(text, nullptr) << message;
    EXPECT_EQ(text->valueForKey("hasShadow"), Value(false));
    // format writes the parsed tokens back as text, so equality shows the comma inside the date
    // option reached the token unsplit.
    EXPECT_EQ(LVWatermarkTextPattern::format(text->valueForKey("tokens")),
              "© {owner}, {date:MMM dd, yyyy}");
    // Within braces a comma never splits, quoted or not.
    auto date = parse("watermarktext:tokens=({date:MMM dd, yyyy}),hasShadow=no", &message);
    ASSERT_NE(date, nullptr) << message;
    EXPECT_EQ(LVWatermarkTextPattern::format(date->valueForKey("tokens")), "({date:MMM dd, yyyy})");
}

// Watermark text takes the rename tokens' spelling besides its own, and its date patterns work.
TEST(ActionArguments, WatermarkTokensSpeakTheRenameSpelling) {
    // A 64 × 48 opaque bitmap, so {width} and {height} give 64 and 48; the metadata supplies the
    // EXIF original date and the TIFF make and model that the other tokens read.
    auto bitmap =
        kb::makeRGBA<std::uint8_t>(64, 48, std::vector<kb::Px8>(64 * 48, kb::Px8{9, 9, 9, 255}));
    namespace prop = lvp::prop;
    const lvp::Dictionary metadata{
        {std::string(prop::kExifDictionary),
         lvp::Dictionary{{std::string(prop::exif::kDateTimeOriginal), "2021:07:04 10:20:30"}}},
        {std::string(prop::kTIFFDictionary),
         lvp::Dictionary{{std::string(prop::tiff::kMake), "Acme"},
                         {std::string(prop::tiff::kModel), "Z 9"}}}};
    struct Case {
        const char* tokens;
        const char* text;
    };
    // Rename spellings such as capturedate and cameramaker are read like the watermark's own.
    // Under the brace rules "{{{model}}}" reads as "{{" for a brace, the token {model}, then "}}"
    // for a brace, hence "{Z 9}". "upper" leaves "Z 9" as it is, and "{Capture Date:5:0}" still
    // gives the date, with its space, capitals and numeric options.
    const std::vector<Case> cases = {
        {"{date:yyyy}", "2021"},
        {"{capturedate:yyyy-MM-dd}", "2021-07-04"},
        {"{date:yyyy-MM-dd HH:mm}", "2021-07-04 10:20"},
        {"{Capture Date:5:0}", "2021-07-04"},
        {"{maker} {model:upper}", "Acme Z 9"},
        {"{cameramaker:lower}/{width}×{height}", "acme/64×48"},
        {"{{{model}}}", "{Z 9}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        std::string message;
        auto stage = std::dynamic_pointer_cast<LVConvertWatermarkText>(
            parse(std::string("watermarktext:tokens=\"") + c.tokens + "\"", &message));
        ASSERT_NE(stage, nullptr) << message;
        EXPECT_EQ(stage->compoundTextForBitmap(*bitmap, metadata, nullptr), c.text);
        // The text form reads back to the same tokens.
        std::string reason;
        // Formatting the stored tokens and parsing them again must give the same value, so the
        // text form loses nothing for these cases.
        EXPECT_EQ(LVWatermarkTextPattern::parse(
                      LVWatermarkTextPattern::format(stage->valueForKey("tokens")), &reason),
                  stage->valueForKey("tokens"))
            << reason;
    }
}

// Every kind's example, as `lumivorant actions KIND` prints it, is an argument that works; the
// listing names every kind and every mode.
TEST(ActionArguments, ExamplesParseAndTheListingNamesEveryMode) {
    // One listing serves every kind: each must appear as two spaces, its action name, then its id
    // in parentheses followed by a comma, and each titled mode's name must appear somewhere in it.
    const std::string listing = lv::cli::actionsDescription();
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        if (kind.stageID == -1) continue;
        SCOPED_TRACE(std::string(kind.stageName));
        const std::string example = lv::cli::actionExample(kind);
        std::string message;
        // An example that does not parse fails here without stopping the loop, and is printed with
        // the refusal.
        EXPECT_NE(parse(example, &message), nullptr) << example << ": " << message;
        // The kind's own description must show the example exactly as an --action argument in
        // single quotes.
        EXPECT_NE(lv::cli::actionDescription(kind).find("--action '" + example + "'"),
                  std::string::npos);
        EXPECT_NE(listing.find("  " + lv::cli::actionName(kind) + " (" +
                               std::to_string(kind.stageID) + ", "),
                  std::string::npos);
        for (const LVStageParameter& p :
             LVConvertStage::convertStageWithID(kind.stageID)->parameters())
            for (const LVParameterMode& m : p.modeList) {
                if (!m.title.empty()) {
                    EXPECT_NE(listing.find(m.name), std::string::npos) << p.name << " " << m.name;
                }
            }
    }
    // These pin exact wording: the scaleMode line with its default, the first mode line indented
    // under it with its number and the setting it uses, and the pointsA line with its range and
    // default.
    EXPECT_NE(listing.find("scaleMode  Scale by: one of the modes below (or its number), default "
                           "percent\n          percent (0): scaleInPercentage\n"),
              std::string::npos);
    EXPECT_NE(listing.find("pointsA  RGB curve: points x:y/x:y/… in increasing x, 0 to 255 "
                           "levels, default 0:0/255:255"),
              std::string::npos)
        << listing.substr(listing.find("pointsA"), 200);
}

// Every short form of every kind chooses its own mode, and the listing and the help say them.
TEST(ActionArguments, ShortFormsChooseTheirModesAndAreListed) {
    // Every form is typed as a user would, with each "#" replaced by the digit 7, then prefixed by
    // the action name and a colon; the parsed stage must hold that mode's value, and each
    // parameter the mode uses must read 7.
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        // The stage is asked for before the check, so kinds with no stage and the id -1 kind are
        // both skipped.
        if (!stage || kind.stageID == -1) continue;
        for (const LVStageParameter& p : stage->parameters())
            for (const LVParameterMode& m : p.modeList)
                for (std::string_view form : m.forms) {
                    std::string typed;
                    for (char c : form) typed += c == '#' ? std::string("7") : std::string(1, c);
                    const std::string argument = lv::cli::actionName(kind) + ":" + typed;
                    SCOPED_TRACE(argument);
                    std::string message;
                    auto parsed = parse(argument, &message);
                    ASSERT_NE(parsed, nullptr) << message;
                    // A missing value reads as -1 and so fails unless the mode's own value is -1.
                    EXPECT_EQ(parsed->parameter(p.index).integerOr(-1), m.value);
                    for (const LVParameterUse& u : m.uses)
                        EXPECT_EQ(parsed->parameter(u.index).realOr(0), 7.0);
                }
    }
    const std::string listing = lv::cli::actionsDescription();
    // The scale and rotate lines are pinned exactly, including the alternatives joined by "|" and
    // the numbers each rotate value also accepts.
    for (const char* line :
         {"    short forms: scale:50% (percent), scale:2048 (long-edge), scale:5mp (megapixels) or "
          "scale:2048x2048 (width-and-height)\n",
          "    short forms: rotate:-90|270 (90-left), rotate:180|-180 (180) or rotate:90|-270 "
          "(90-right)\n",
          "rotate  Rotate: none (0), 90-left (1 or -90 or 270), 180 (2 or -180) or 90-right (3 or "
          "90 or -270)"})
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    // Only the start of the scale line is checked in the separate short-forms text.
    EXPECT_NE(lv::cli::shortFormsDescription().find("scale:50% (percent), scale:2048 (long-edge)"),
              std::string::npos);
}

// A picture given on the command line is drawn in its own proportions: its size when none is
// given, the height following a given width, and both as given when both are.
TEST(ActionArguments, WatermarkPictureKeepsItsProportions) {
    // The logo is 300 × 100, a ratio of 3 to 1: a width of 150 gives 150 × 100 / 300 = 50 for the
    // height, a height of 20 gives 20 × 300 / 100 = 60 for the width, and both given are kept as
    // given even though they change the proportions.
    const auto dir = lv::test::scratchDir("cli");
    const auto logo = dir / "logo.png";
    auto picture = kb::makeRGBA<std::uint8_t>(
        300, 100, std::vector<kb::Px8>(300 * 100, kb::Px8{0, 0, 255, 255}));
    // Written as PNG so the stage can read the picture's size from the file named in imageURL.
    ASSERT_TRUE(picture->saveToFile(logo, "public.png", {}));
    struct Case {
        std::string settings;
        std::int64_t width, height;
    };
    const std::vector<Case> cases = {
        {"", 300, 100},
        {",imageWidth=150", 150, 50},
        {",imageHeight=20", 60, 20},
        {",imageWidth=150,imageHeight=150", 150, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string message;
        auto stage =
            parse("watermarkimage:imageSizeMethod=fixed,imageURL=" + logo.string() + c.settings,
                  &message);
        ASSERT_NE(stage, nullptr) << message;
        EXPECT_EQ(stage->valueForKey("imageWidth").integerOr(0), c.width);
        EXPECT_EQ(stage->valueForKey("imageHeight").integerOr(0), c.height);
    }
}
