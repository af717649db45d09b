/*
 * Builds the default face lists of the companion gallery, one family of faces per curator. A
 * curator is constructed with its class name, which picks its entry in a registry built once:
 * collection identifier, complication table and up to three list builders. When a store needs its
 * default faces, the curator packs the store's watch and the family's table into a context and
 * runs the builder for that watch generation, or defers to the base class where the entry has
 * none. Builders describe faces as recipes, and a single function turns a recipe into a face.
 * Creating the curators in a fixed order is a separate last step.
 */
#include "faces/gallery/QELDGalleryFamilyCurators.h"

#include "faces/gallery/QELDCompanionGalleryLegacyPhotoFacesCurator.h"
#include "faces/gallery/QELDCompanionGalleryPhotosFacesCurator.h"

#include <functional>
#include <map>

#include "platform/core/KQShared.h"

// What a list is built for: the store's watch and the family's table.
struct QELDGalleryContext {
    std::shared_ptr<ZLVDevice> device;
    // Empty for families whose recipes bring their own tables or leave complications alone. The
    // empty optional is handed on as it is by the plain fills, while the date fills turn it into
    // an empty table.
    std::optional<QELDCompanionGalleryFacesCurator::ComplicationTable> table;
};

namespace {

using Context = QELDGalleryContext;
using Curator = QELDCompanionGalleryFacesCurator;
using FaceList = Curator::FaceList;
using Table = Curator::ComplicationTable;
using Options = Curator::Options;
using FaceRef = std::shared_ptr<QELFace>;

// These must stay above the tables below. The tables use them as map keys while being initialised,
// and objects in one source file are initialised in the order of their definitions.
const std::string TopLeft = QELComplicationSlotTopLeft, TopRight = QELComplicationSlotTopRight,
                  BottomLeft = QELComplicationSlotBottomLeft, BottomRight = QELComplicationSlotBottomRight,
                  BottomCenter = QELComplicationSlotBottomCenter, Bottom = QELComplicationSlotBottom,
                  Top = QELComplicationSlotTop, Center = QELComplicationSlotCenter, Date = QELComplicationSlotDate,
                  Bezel = QELComplicationSlotBezel, Slot1 = QELComplicationSlot1, Slot2 = QELComplicationSlot2,
                  Slot3 = QELComplicationSlot3;

// One option selection of a recipe: class, value, edit mode.
struct Selection {
    // Not owned. It points at one of the option class objects or at the colour class a builder was
    // given, so that object has to live until make has run.
    const QELEditOptionClass* optionClass;
    int64_t value;
    // Chosen by hand for each face style, since it does not follow from the kind of option. The
    // analog style option goes with mode 13 on style 14, 11 on style 19 and 15 on style 3. Colour
    // selections here use mode 10.
    int64_t mode;
};

// The fill has to match the table. A table with a Date entry needs one of the date fills, because
// that entry holds a date style that the plain fills would pass on as a complication type. The
// repeat variants only switch on the can-repeat argument. Nothing skips the complication step,
// even when the family has a table.
enum class Fill { Table, TableWithRepeats, DateRule, DateRuleWithRepeats, Nothing };

// A face of a list: style, options in order, how its complications are filled (from the
// family's table unless another is given).
struct Recipe {
    // Deliberately not explicit, so that builders can write a braced style and option list
    // straight into a make call. It takes only these two members; a different fill or table is set
    // on the recipe afterwards.
    Recipe(int64_t s, std::vector<Selection> o = {}) : style(s), options(std::move(o)) {}
    int64_t style;
    std::vector<Selection> options;
    Fill fill = Fill::Table;
    // An empty value is ambiguous by itself: it could mean that no override was given or that the
    // face should have no table. The flag below tells the two apart, and breathe relies on this
    // for its second face.
    std::optional<Table> table;  // overrides the family's
    bool ownTable = false;       // use `table` (none: every slot empty)
};

// Turns one recipe into a new face. It starts from the style's default face for the watch, applies
// the options in the order listed, and sets complications last. Builders that place a launcher or
// a date by hand do so on the returned face, after the table has been applied.
FaceRef make(const Context& c, const Recipe& r) {
    auto face = QELFace::defaultFaceOfStyle(r.style, c.device);
    for (const auto& s : r.options)
        face->selectOptionForCustomEditModeSlot(s.optionClass->optionWithValue(s.value, c.device), s.mode, std::nullopt);
    // Binds to one of the two optionals without copying it, so the table is only copied in the
    // date branch, which has to change it.
    const std::optional<Table>& table = r.ownTable ? r.table : c.table;
    switch (r.fill) {
    case Fill::Nothing:
        break;
    case Fill::Table:
    case Fill::TableWithRepeats:
        Curator::_setComplicationsOnFaceCanRepeat(table, face, r.fill == Fill::TableWithRepeats);
        break;
    case Fill::DateRule:
    case Fill::DateRuleWithRepeats: {
        // The Date entry names a date style, not a complication type.
        Table rest = table.value_or(Table{});
        // Style 0 stands when the table has no Date entry or an empty one. Only the first number
        // of the entry is read: the utility table's {4} gives date style 4, and the digital
        // table's {8} gives 8.
        int64_t dateStyle = 0;
        if (auto it = rest.find(Date); it != rest.end()) {
            if (!it->second.empty()) dateStyle = static_cast<int64_t>(it->second.front());
            // The entry is removed so that the general setter below never sees a date style among
            // the complication types. The first number has to be read before this, as erasing
            // invalidates the iterator.
            rest.erase(it);
        }
        Curator::_setComplicationsOnFaceCanRepeat(rest, face, r.fill == Fill::DateRuleWithRepeats);
        // The date slot is set even when the table has no Date entry, then with style 0.
        face->setComplicationForSlot(QELDateComplication::complicationWithDateStyle(dateStyle), Date);
        break;
    }
    }
    return face;
}

FaceList makeAll(const Context& c, const std::vector<Recipe>& recipes) {
    FaceList out;
    for (const auto& r : recipes) out.push_back(make(c, r));
    return out;
}

// Hardware colours first, each colour once, at most 9 faces.
FaceList handOut(const Context& c, const QELEditOptionClass& colorClass, Options further,
                 const std::function<FaceRef(size_t attempt, Options& hardware, Options& further, bool& joins)>& attempt) {
    // Both pools are local copies that are lent to each attempt by reference, so what one attempt
    // takes out is gone for the next, while the caller's options stay as they were.
    Options hardware = colorClass.optionsRestrictedByDevice(c.device);
    // This counts tries, not faces. With no hardware colours there are 8 tries, otherwise 9, and a
    // try that does not join is not repeated. Eight tries of which two fail give a list of six
    // faces.
    const size_t attempts = hardware.empty() ? 8 : 9;
    FaceList out;
    for (size_t i = 0; i < attempts; ++i) {
        // Reset on each round, so a face is dropped unless its own attempt says it joins.
        bool joins = false;
        auto face = attempt(i, hardware, further, joins);
        if (joins) out.push_back(face);
    }
    return out;
}

// Runs the same recipe for each attempt and lets the shared colour updater choose the colour
// afterwards. The recipe should therefore leave the colour out. The updater's result decides
// whether the face enters the list.
FaceList handOutColors(const Context& c, const QELEditOptionClass& colorClass, Options further, const Recipe& recipe) {
    return handOut(c, colorClass, std::move(further), [&](size_t, Options& hardware, Options& more, bool& joins) {
        auto face = make(c, recipe);
        joins = Curator::_updateFaceColorForGalleryFaceColorEditOptionClassAvailableHardwareSpecificColorOptionsAvailableColorOptions(
            face, colorClass, hardware, more);
        return face;
    });
}

// Returns the options by value, so the caller gets a pool it may use up without touching the list
// behind the pointer.
Options standardColors(const QELEditOptionClass& colorClass, const std::shared_ptr<ZLVDevice>& device) {
    return *Curator::standardColorsWithColorClassForDevice(colorClass, device);
}

// Calls the builder once for each option the watch offers for this class, so the length of the
// list depends on the watch. The callback gets the list itself and may add no face, one or several
// for an index. What it receives is a position and not an option value; builders that use it as a
// value convert it themselves.
FaceList sweep(const Context& c, const QELEditOptionClass& optionClass, const std::function<void(size_t, FaceList&)>& each) {
    FaceList out;
    for (size_t i = 0; i < optionClass.numberOfOptionsForDevice(c.device); ++i) each(i, out);
    return out;
}

const Table kSmokeTable{{TopLeft, {22, 3}}, {TopRight, {12}}, {BottomCenter, {1}}};
const Table kTavrekTable{{Top, {11}}, {Bottom, {1}}};
const Table kLaurexAnalogTable{{TopLeft, {22, 15}}, {TopRight, {7}}};
const Table kGlenmoorAnalogTable{{Slot1, {39}}, {Slot2, {38}}, {Slot3, {5, 19}}, {Bezel, {8}},
                                 {TopLeft, {43, 40}}, {TopRight, {10, 12}}, {BottomLeft, {3}}, {BottomRight, {7}}};
const Table kGlenmoorDigitalTable{{Date, {8}}, {TopLeft, {39}}, {Center, {9}}, {BottomLeft, {7}},
                                  {BottomCenter, {5, 3}}, {BottomRight, {10, 17, 19}}};
const Table kKaleidoscopeTable{{TopLeft, {19}}, {TopRight, {15}}, {BottomCenter, {1}}};
const Table kBreatheTable{{TopLeft, {15}}, {TopRight, {22, 7}}, {BottomCenter, {19}}};

// Marks the table as the recipe's own even when none is passed, which is how a face opts out of
// its family's table. The fill stays as it was, so a table with a Date entry still needs its fill
// set afterwards.
Recipe withTable(Recipe r, std::optional<Table> table) {
    r.table = std::move(table);
    r.ownTable = true;
    return r;
}

// Smoke, Metallic, FireWater: two faces per colour (dial shape 1 first) on a Brintel watch, one elsewhere.
FaceList dialShapeColors(const Context& c, int64_t style, const QELEditOptionClass& colorClass) {
    return sweep(c, colorClass, [&](size_t i, FaceList& out) {
        // The option is fetched by position, but the recipe below carries its value, because make
        // looks options up by value and the two numbers need not agree.
        auto option = colorClass.optionAtIndex(i, c.device);
        // Options without a colour give no face, so the list can be shorter than the number of
        // options.
        if (!option->color()) return;
        auto face = [&](int64_t shape) {
            return make(c, withTable({style, {{&QELAnalogDialShapeEditOption, shape, 15}, {&colorClass, option->value(), 10}}},
                                     kSmokeTable));
        };
        if (c.device->isBrintel()) out.push_back(face(1));
        out.push_back(face(0));
    });
}

// The family has no table of its own, so each recipe here carries one. A Brintel watch of
// collection type 5 or 6 gets eight faces: one for its type, three for Brintel watches and the
// four common ones. Other Brintel watches get seven, and the rest get the last four.
FaceList newLegacy(const Context& c) {
    FaceList out;
    if (c.device->isBrintel()) {
        if (c.device->collectionType() == 5)
            out.push_back(make(c, withTable({14, {{&QELTavrekColorEditOption, 105, 10}, {&QELTavrekAnalogStyleEditOption, 1, 13}}},
                                            kTavrekTable)));
        if (c.device->collectionType() == 6)
            out.push_back(make(c, withTable({19, {{&QELLaurexAnalogColorEditOption, 21, 10}, {&QELLaurexAnalogStyleEditOption, 4, 11}}},
                                            kLaurexAnalogTable)));
        out.push_back(make(c, withTable({30, {{&QELGlenmoorAnalogColorEditOption, 105, 10}}}, kGlenmoorAnalogTable)));
        auto digital = withTable({29, {}}, kGlenmoorDigitalTable);
        // The only table in this list with a Date entry. With the default fill its 8 would be
        // treated as a complication type.
        digital.fill = Fill::DateRuleWithRepeats;
        out.push_back(make(c, digital));
        out.push_back(make(c, withTable({23, {{&QELKaleidoscopeStyleOption, 3, 15}, {&QELKaleidoscopeAssetOption, 13, 12}}},
                                        kKaleidoscopeTable)));
    }
    out.push_back(make(c, withTable({27, {}}, kBreatheTable)));
    out.push_back(make(c, withTable({32, {{&QELFireWaterColorEditOption, 1, 10}}}, kSmokeTable)));
    out.push_back(make(c, withTable({31, {{&QELMetallicColorEditOption, 1, 10}}}, kSmokeTable)));
    out.push_back(make(c, withTable({28, {{&QELSmokeColorEditOption, 1, 10}}}, kSmokeTable)));
    return out;
}

// Extends the list above, so a change there shows up here too. The added faces use an empty table,
// which is not the same as none: the setter still runs, with no entries. Brintel watches gain two
// faces and others one.
FaceList newGlevenB(const Context& c) {
    FaceList out = newLegacy(c);
    auto colorAnalog = [&](int64_t style) {
        return make(c, withTable({3, {{&QELColorAnalogStyleEditOption, style, 15}, {&QELFaceColorEditOption, 6, 10}}}, Table{}));
    };
    if (c.device->isBrintel()) out.push_back(colorAnalog(2));
    out.push_back(colorAnalog(1));
    return out;
}

// The launcher goes into the bottom centre slot directly because it is a particular complication
// and not a type number a table could name. The family's table fills only the two top slots, so
// they do not compete.
FaceList laurexAnalog(const Context& c, bool gleven) {
    auto finish = [](FaceRef face) {
        face->setComplicationForSlot(QELLaurexAppLauncher::complication(), BottomCenter);
        return face;
    };
    // Here the style is fixed and the colour varies: eleven colours give eleven faces. In the
    // other branch the colour is fixed and the style varies.
    if (gleven) {
        FaceList out;
        for (int64_t color : QELDLaurexAnalogColors())
            out.push_back(finish(make(c, {19, {{&QELLaurexAnalogStyleEditOption, c.device->isBrintel() ? 4 : 3, 11},
                                               {&QELLaurexAnalogColorEditOption, color, 10}}})));
        return out;
    }
    return sweep(c, QELLaurexAnalogStyleEditOption, [&](size_t i, FaceList& out) {
        // Styles run downwards from 3 as the index goes up: index 0 gives style 3, index 1 gives 2
        // and index 2 gives 1. The index is converted to a signed number before the subtraction.
        out.push_back(finish(make(c, {19, {{&QELLaurexAnalogColorEditOption, c.device->isPathkin() ? 100 : 1, 10},
                                           {&QELLaurexAnalogStyleEditOption, 3 - static_cast<int64_t>(i), 11}}})));
    });
}

FaceList laurexDigital(const Context& c, bool gleven) {
    return sweep(c, QELLaurexDigitalStyleEditOption, [&](size_t i, FaceList& out) {
        // Style values start at 3 here, so position 0 becomes style 3 and position 1 becomes style
        // 4.
        Recipe r{20, {{&QELLaurexDigitalStyleEditOption, static_cast<int64_t>(i) + 3, 13}}};
        // Added behind the style, so it is applied after it. Without it the face keeps the colour
        // of its default.
        if (gleven) r.options.push_back({&QELLaurexDigitalColorEditOption, 2, 10});
        auto face = make(c, r);
        face->setComplicationForSlot(QELLaurexAppLauncher::complication(), Bottom);
        out.push_back(face);
    });
}

FaceList tavrek(const Context& c) {
    // Pairs of colour and analog style, in gallery order. A watch that is neither Brintel nor
    // Pathkin gets five faces: colour 102 with style 1, then colour 7 with styles 1, 0, 2 and 3.
    // Brintel puts three more in front, and Pathkin slips one in after colour 102.
    std::vector<std::pair<int64_t, int64_t>> pairs;
    if (c.device->isBrintel()) pairs.insert(pairs.end(), {{105, 1}, {106, 1}, {107, 1}});
    pairs.push_back({102, 1});
    if (c.device->isPathkin()) pairs.push_back({104, 1});
    pairs.insert(pairs.end(), {{7, 1}, {7, 0}, {7, 2}, {7, 3}});
    FaceList out;
    for (const auto& [color, style] : pairs)
        out.push_back(make(c, {14, {{&QELTavrekAnalogDensityEditOption, 3, 11}, {&QELTavrekColorEditOption, color, 10},
                                    {&QELTavrekAnalogStyleEditOption, style, 13}}}));
    return out;
}

// Four faces from density 3 down to 0. The caller names the fill because the two families using
// this differ: the table for style 0 has a Date entry and the one for style 24 has not.
FaceList densities(const Context& c, int64_t style, Fill fill) {
    FaceList out;
    for (int64_t density : {3, 2, 1, 0}) {
        Recipe r{style, {{&QELDensityEditOption, density, 11}}};
        r.fill = fill;
        out.push_back(make(c, r));
    }
    return out;
}

FaceList numerals(const Context& c) {
    FaceList out;
    auto styles = QELDNumeralsStyles();
    for (size_t i = 0; i < styles.size(); ++i) {
        // The test goes by position, so it concerns whichever style is first in the list, at
        // present 7. With number system 1 there are eight faces, otherwise seven. The locale is
        // read when the list is built.
        if (i == 0 && ZLVLocaleCurrentNumberSystem() != 1) continue;
        out.push_back(make(c, {18, {{&QELFaceColorNumeralsAnalogEditOption, 19, 10}, {&QELNumeralsAnalogStyleEditOption, styles[i], 13}}}));
    }
    return out;
}

FaceList modular(const Context& c) {
    return handOut(c, QELFaceColorModularEditOption, standardColors(QELFaceColorModularEditOption, c.device),
                   [&](size_t attempt, Options& hardware, Options& further, bool& joins) {
                       // The first face is always colour 200 and takes nothing from the pools.
                       if (attempt == 0) {
                           // Set by hand because the colour updater, which normally decides this,
                           // is not run here. The face still uses up a try, so the pools get eight
                           // tries with hardware colours and seven without.
                           joins = true;
                           return make(c, {4, {{&QELFaceColorModularEditOption, 200, 10}}});
                       }
                       auto face = make(c, {4, {}});
                       joins = Curator::_updateFaceColorForGalleryFaceColorEditOptionClassAvailableHardwareSpecificColorOptionsAvailableColorOptions(
                           face, QELFaceColorModularEditOption, hardware, further);
                       return face;
                   });
}

FaceList simple(const Context& c) {
    // Used only for its first entry, which all four faces share, so unlike the colour lists
    // nothing is taken out. Without hardware colours the faces keep their default colour.
    const Options hardware = QELFaceColorEditOption.optionsRestrictedByDevice(c.device);
    FaceList out;
    for (int64_t density : {3, 2, 1, 0}) {
        auto face = make(c, {1, {{&QELDensityEditOption, density, 11}}});
        // The family's table has no Date entry and the plain fill is used, so the date slot is
        // filled separately here.
        face->setComplicationForSlot(QELComplication::anyComplicationOfType(0), Date);
        if (!hardware.empty()) face->selectOptionForCustomEditModeSlot(hardware.front(), 10, std::nullopt);
        out.push_back(face);
    }
    return out;
}

FaceList motion(const Context& c) {
    FaceList out;
    for (int64_t theme : {1, 2, 0}) {
        Recipe r{6, {{&QELVideoThemeEditOption, theme, 12}}};
        r.fill = Fill::DateRule;
        out.push_back(make(c, r));
    }
    return out;
}

FaceList colorGlevenB(const Context& c) {
    FaceList out;
    for (int64_t color : {46, 48, 52}) {
        // The colour is looked up by face colour and not by option value, which a recipe cannot
        // express, so it is selected after make. The base is built once per colour and never joins
        // the list; each style goes onto its own copy. Three colours and two styles would give six
        // faces.
        auto base = make(c, {3, {}});
        base->selectOptionForCustomEditModeSlot(QELFaceColorEditOption.optionWithFaceColor(color, c.device), 10, std::nullopt);
        for (size_t i = 0; i < QELColorAnalogStyleEditOption.numberOfOptionsForDevice(c.device); ++i) {
            auto face = base->copyFace();
            face->selectOptionForCustomEditModeSlot(QELColorAnalogStyleEditOption.optionAtIndex(i, c.device), 15, std::nullopt);
            out.push_back(face);
        }
    }
    return out;
}

FaceList glenmoorAnalog(const Context& c) {
    // The number of type 5 complications decides whether the third face exists and how many of its
    // slots use that type.
    const size_t n = QELComplication::allComplicationsOfType(5).size();
    std::vector<std::pair<int64_t, Table>> faces{
        {105, kGlenmoorAnalogTable},
        {7, {{Slot1, {7}}, {Slot2, {19}}, {Slot3, {18}}, {Bezel, {15}}, {TopLeft, {43}}, {TopRight, {10}}, {BottomLeft, {3}},
             {BottomRight, {5, 2}}}}};
    // Keeps the number of type 5 slots within what there is. With two, Slot3 becomes 39 and the
    // bezel 1, leaving two such slots. With three, only the bezel changes. With four or more, all
    // four slots keep type 5. Below two the face is left out and the list has four faces instead
    // of five.
    if (n >= 2) {
        Table third{{TopLeft, {43}}, {TopRight, {10}}, {BottomLeft, {3}}, {BottomRight, {7}},
                    {Slot1, {5}}, {Slot2, {5}}, {Slot3, {5}}, {Bezel, {5}}};
        if (n == 2) third[Slot3] = {39};
        if (n <= 3) third[Bezel] = {1};
        faces.push_back({105, third});
    }
    faces.push_back({105, {{Slot1, {39}}, {Slot2, {40}}, {Slot3, {38}}, {Bezel, {41}}, {TopLeft, {43}}, {TopRight, {10}},
                           {BottomLeft, {3}}, {BottomRight, {7}}}});
    faces.push_back({105, {{Slot1, {10, 39}}, {Slot2, {43, 7}}, {Slot3, {44, 33}}, {Bezel, {37, 45}}, {TopLeft, {3}},
                           {TopRight, {5, 2}}, {BottomLeft, {40}}, {BottomRight, {7}}}});
    FaceList out;
    for (const auto& [color, table] : faces) {
        auto r = withTable({30, {{&QELGlenmoorAnalogColorEditOption, color, 10}}}, table);
        // Repeats are allowed because the third table can name the same type in several slots.
        r.fill = Fill::TableWithRepeats;
        out.push_back(make(c, r));
    }
    return out;
}

FaceList glenmoorDigital(const Context& c) {
    const size_t n = QELComplication::allComplicationsOfType(5).size();
    std::vector<Table> tables{
        kGlenmoorDigitalTable,
        {{Date, {8}}, {TopLeft, {38}}, {Center, {22, 15}}, {BottomLeft, {39}}, {BottomCenter, {41}}, {BottomRight, {40}}},
        {{Date, {8}}, {TopLeft, {37, 10}}, {Center, {8}}, {BottomLeft, {3}}, {BottomCenter, {7}}, {BottomRight, {5, 17, 33}}},
        {{Date, {8}}, {TopLeft, {7}}, {Center, {7}}, {BottomLeft, {15}}, {BottomCenter, {19}}, {BottomRight, {18}}}};
    // The same idea with three slots: two complications leave type 5 in the bottom left and bottom
    // right, with 39 between them, and three or more fill all three. Below two the list stays at
    // four faces.
    if (n >= 2) {
        Table fifth{{Date, {8}}, {TopLeft, {40}}, {Center, {9}}, {BottomLeft, {5}}, {BottomCenter, {5}}, {BottomRight, {5}}};
        if (n == 2) fifth[BottomCenter] = {39};
        tables.push_back(fifth);
    }
    FaceList out;
    for (const auto& table : tables) {
        auto r = withTable({29, {}}, table);
        // The tables here carry a Date entry, so a date rule is needed, and the fourth one names
        // type 7 in two slots, hence the repeats.
        r.fill = Fill::DateRuleWithRepeats;
        out.push_back(make(c, r));
    }
    return out;
}

FaceList breathe(const Context& c) {
    // Three ways of choosing a table: the first face takes the family's, the second explicitly
    // none, and the third one that fills only the top right slot.
    return {make(c, {27, {{&QELBreatheVideoStyleEditOption, 0, 12}}}),
            make(c, withTable({27, {{&QELBreatheVideoStyleEditOption, 1, 12}}}, std::nullopt)),
            make(c, withTable({27, {{&QELBreatheVideoStyleEditOption, 2, 12}}}, Table{{TopRight, {19}}}))};
}

}  // namespace

// ---- the families ----------------------------------------------------------------------------

struct QELDGalleryFamily {
    // A plain pointer kept for the life of the registry, so it must refer to text that lasts as
    // long.
    const char* collectionIdentifier;
    std::optional<Table> table;
    // Has to be set for each family, since it is called without a check; an empty std::function
    // throws when called.
    std::function<FaceList(const Context&)> legacy;
    std::function<FaceList(const Context&)> gleven;   // none: the legacy list
    std::function<FaceList(const Context&)> glevenB;  // none: the Gleven list
};

namespace {

std::vector<Recipe> single(int64_t style, Fill fill = Fill::Table) {
    Recipe r{style, {}};
    r.fill = fill;
    return {r};
}

// Built on first use and not changed afterwards, so references to its entries stay valid. The keys
// are the names the curators pass to their constructor, and the two must match exactly. A new
// family needs an entry here and a call in the creation function at the end.
const std::map<std::string, QELDGalleryFamily>& families() {
    static const std::map<std::string, QELDGalleryFamily> table = [] {
        std::map<std::string, QELDGalleryFamily> f;
        f["QELDCompanionGalleryNewFacesCurator"] = {QELCollectionIdentifierNewFaces, std::nullopt, newLegacy, nullptr, newGlevenB};
        f["QELDCompanionGalleryLaurexAnalogFacesCurator"] = {
            QELCollectionIdentifierLaurexAnalogFaces, kLaurexAnalogTable,
            [](const Context& c) { return laurexAnalog(c, false); }, [](const Context& c) { return laurexAnalog(c, true); }, nullptr};
        f["QELDCompanionGalleryLaurexDigitalFacesCurator"] = {
            QELCollectionIdentifierLaurexDigitalFaces, Table{{Slot1, {7}}, {Slot2, {22, 15}}},
            [](const Context& c) { return laurexDigital(c, false); }, [](const Context& c) { return laurexDigital(c, true); }, nullptr};
        f["QELDCompanionGalleryTavrekFacesCurator"] = {QELCollectionIdentifierTavrekFaces, kTavrekTable, tavrek, nullptr, nullptr};
        f["QELDCompanionGalleryPathkinFacesCurator"] = {
            QELCollectionIdentifierPathkinFaces, Table{{TopLeft, {24}}, {TopRight, {25, 23}}, {BottomCenter, {10, 12}}},
            [](const Context& c) { return densities(c, 24, Fill::Table); }, nullptr, nullptr};
        f["QELDCompanionGalleryActivityFacesCurator"] = {
            QELCollectionIdentifierActivityFaces, Table{{TopLeft, {22, 19}}, {TopRight, {18}}, {BottomCenter, {15}}},
            [](const Context& c) {
                return makeAll(c, {{16, {{&QELActivityAnalogDensityEditOption, 1, 11}}},
                                   {16, {{&QELActivityAnalogDensityEditOption, 3, 11}}},
                                   {17, {}}});
            },
            nullptr, nullptr};
        f["QELDCompanionGalleryDapperPairFacesCurator"] = {
            QELCollectionIdentifierDapperPairFaces, Table{{TopLeft, {1}}, {TopRight, {10, 5, 2}}, {BottomCenter, {8, 12}}},
            [](const Context& c) {
                return makeAll(c, {{10, {{&QELCharacterEditOption, 0, 12}}}, {10, {{&QELCharacterEditOption, 1, 12}}}});
            },
            nullptr, nullptr};
        f["QELDCompanionGalleryNumeralsFacesCurator"] = {QELCollectionIdentifierNumeralsFaces, Table{{Slot1, {7}}}, numerals,
                                                         nullptr, nullptr};
        f["QELDCompanionGalleryUtilityFacesCurator"] = {
            QELCollectionIdentifierUtilityFaces, Table{{TopLeft, {7}}, {TopRight, {19}}, {Date, {4}}, {BottomCenter, {10, 12}}},
            [](const Context& c) { return densities(c, 0, Fill::DateRule); }, nullptr, nullptr};
        f["QELDCompanionGalleryModularFacesCurator"] = {
            QELCollectionIdentifierModularFaces,
            Table{{TopLeft, {1}}, {Center, {10, 12}}, {BottomLeft, {19}}, {BottomCenter, {7}}, {BottomRight, {15}}}, modular,
            nullptr, nullptr};
        f["QELDCompanionGallerySimpleFacesCurator"] = {
            QELCollectionIdentifierSimpleFaces,
            Table{{TopLeft, {2}}, {TopRight, {22, 19}}, {BottomLeft, {17, 7}}, {BottomRight, {12}}}, simple, nullptr, nullptr};
        f["QELDCompanionGalleryMotionFacesCurator"] = {
            QELCollectionIdentifierMotionFaces, Table{{TopRight, {10, 15}}, {Date, {4}}, {Bottom, {15, 5, 7}}}, motion, nullptr,
            nullptr};
        // The legacy face ignores the family's table through its fill, and only the Gleven faces
        // use it. The solar family below works the same way.
        f["QELDCompanionGalleryAstronomyFacesCurator"] = {
            QELCollectionIdentifierAstronomyFaces, Table{{TopRight, {1}}, {Bottom, {10, 12}}},
            [](const Context& c) { return makeAll(c, single(9, Fill::Nothing)); },
            [](const Context& c) {
                return sweep(c, QELAstronomyVistaEditOption, [&](size_t i, FaceList& out) {
                    out.push_back(make(c, {9, {{&QELAstronomyVistaEditOption, static_cast<int64_t>(i), 12}}}));
                });
            },
            nullptr};
        f["QELDCompanionGalleryColorFacesCurator"] = {
            QELCollectionIdentifierColorFaces, Table{{TopLeft, {19, 23}}, {TopRight, {7}}, {BottomLeft, {17, 2}}, {BottomRight, {15}}},
            [](const Context& c) {
                return handOutColors(c, QELFaceColorEditOption, standardColors(QELFaceColorEditOption, c.device),
                                     {3, {{&QELColorAnalogStyleEditOption, 0, 15}}});
            },
            nullptr, colorGlevenB};
        f["QELDCompanionGallerySolarFacesCurator"] = {
            QELCollectionIdentifierSolarFaces, Table{{TopRight, {1}}, {Bottom, {10, 12}}},
            [](const Context& c) { return makeAll(c, single(8, Fill::Nothing)); },
            [](const Context& c) { return makeAll(c, single(8)); }, nullptr};
        f["QELDCompanionGalleryTimelapseFacesCurator"] = {
            QELCollectionIdentifierTimelapseFaces, Table{{TopRight, {1}}, {Bottom, {10, 18}}},
            [](const Context& c) {
                return sweep(c, QELTimelapseThemeEditOption, [&](size_t i, FaceList& out) {
                    out.push_back(make(c, {7, {{&QELTimelapseThemeEditOption, static_cast<int64_t>(i), 12}}}));
                });
            },
            nullptr, nullptr};
        f["QELDCompanionGalleryChronograhFacesCurator"] = {
            QELCollectionIdentifierChronographFaces, Table{{TopLeft, {22, 15}}, {BottomLeft, {19}}, {BottomRight, {7}}},
            [](const Context& c) {
                // Dereferencing copies the cached palette into the pool, so using up colours
                // leaves the cache whole.
                return handOutColors(c, QELPaletteColorEditOption, *QELDChronographOrderedColorEditOptionsForDevice(c.device),
                                     {2, {}});
            },
            nullptr, nullptr};
        f["QELDCompanionGalleryExtraLargeFacesCurator"] = {
            QELCollectionIdentifierExtraLargeFaces, std::nullopt,
            [](const Context& c) {
                Recipe r{12, {}};
                r.fill = Fill::Nothing;
                return handOutColors(c, QELFaceColorModularEditOption, standardColors(QELFaceColorModularEditOption, c.device), r);
            },
            nullptr, nullptr};
        f["QELDCompanionGalleryKaleidoscopeFacesCurator"] = {
            QELCollectionIdentifierKaleidoscopeFaces, kKaleidoscopeTable,
            [](const Context& c) {
                return sweep(c, QELKaleidoscopeStyleOption, [&](size_t i, FaceList& out) {
                    out.push_back(make(c, {23, {{&QELKaleidoscopeAssetOption, 0, 12},
                                                {&QELKaleidoscopeStyleOption, static_cast<int64_t>(i), 15}}}));
                });
            },
            nullptr, nullptr};
        f["QELDCompanionGalleryUpNextFacesCurator"] = {QELCollectionIdentifierUpNextFaces, Table{{TopLeft, {7}}, {TopRight, {1}}},
                                                       [](const Context& c) { return makeAll(c, single(21)); }, nullptr, nullptr};
        f["QELDCompanionGalleryInfinityFacesCurator"] = {QELCollectionIdentifierInfinityFaces, Table{{TopRight, {1}}, {Bottom, {0}}},
                                                         [](const Context& c) { return makeAll(c, single(25)); }, nullptr, nullptr};
        f["QELDCompanionGalleryPrideFacesCurator"] = {QELCollectionIdentifierPrideFaces, Table{{TopRight, {1}}, {Bottom, {0}}},
                                                      [](const Context& c) { return makeAll(c, single(26)); }, nullptr, nullptr};
        // Its legacy list is its Gleven list.
        f["QELDCompanionGalleryGlenmoorAnalogFacesCurator"] = {QELCollectionIdentifierGlenmoorAnalogFaces, kGlenmoorAnalogTable,
                                                               glenmoorAnalog, nullptr, nullptr};
        f["QELDCompanionGalleryGlenmoorDigitalFacesCurator"] = {QELCollectionIdentifierGlenmoorDigitalFaces,
                                                                kGlenmoorDigitalTable, glenmoorDigital, nullptr, nullptr};
        f["QELDCompanionGalleryBreatheFacesCurator"] = {QELCollectionIdentifierBreatheFaces, kBreatheTable, breathe, nullptr, nullptr};
        // This family and the next two get their faces from a builder that applies the smoke table
        // itself. The table in the entry is only what complications() reports, so changing it
        // alone does not change the faces.
        f["QELDCompanionGallerySmokeFacesCurator"] = {QELCollectionIdentifierSmokeFaces, kSmokeTable,
                                                      [](const Context& c) { return dialShapeColors(c, 28, QELSmokeColorEditOption); },
                                                      nullptr, nullptr};
        f["QELDCompanionGalleryMetallicFacesCurator"] = {
            QELCollectionIdentifierMetallicFaces, kSmokeTable,
            [](const Context& c) { return dialShapeColors(c, 31, QELMetallicColorEditOption); }, nullptr, nullptr};
        f["QELDCompanionGalleryFireWaterFacesCurator"] = {
            QELCollectionIdentifierFireWaterFaces, kSmokeTable,
            [](const Context& c) { return dialShapeColors(c, 32, QELFireWaterColorEditOption); }, nullptr, nullptr};
        return f;
    }();
    return table;
}

// A cache for one watch, shared by all callers. The mutex guards both the device and the colours,
// which belong together.
struct ChronographPalette {
    std::mutex mutex;
    // Weak, so that the cache does not keep a watch object alive.
    std::weak_ptr<ZLVDevice> device;
    std::shared_ptr<const Options> colors;
};

}  // namespace

// An unknown class name makes at() throw std::out_of_range, so a missing registry entry shows up
// when the curator is created.
QELDGalleryFamilyCurator::QELDGalleryFamilyCurator(const char* className) : family_(families().at(className)) {}

std::string QELDGalleryFamilyCurator::_collectionIdentifier() const { return family_.collectionIdentifier; }

std::optional<QELDGalleryFamilyCurator::ComplicationTable> QELDGalleryFamilyCurator::complications() const {
    return family_.table;
}

Curator::FaceList QELDGalleryFamilyCurator::_legacyDefaultFacesForStore(const QELDCollectionStoreRef& store) {
    return family_.legacy(Context{deviceForStore(store), family_.table});
}

Curator::FaceList QELDGalleryFamilyCurator::_glevenDefaultFacesForStore(const QELDCollectionStoreRef& store) {
    // An empty builder must not be called, so the base class takes over. The next method does the
    // same for its own builder.
    if (!family_.gleven) return QELDCompanionGalleryFacesCurator::_glevenDefaultFacesForStore(store);
    return family_.gleven(Context{deviceForStore(store), family_.table});
}

Curator::FaceList QELDGalleryFamilyCurator::_glevenBDefaultFacesForStore(const QELDCollectionStoreRef& store) {
    if (!family_.glevenB) return QELDCompanionGalleryFacesCurator::_glevenBDefaultFacesForStore(store);
    return family_.glevenB(Context{deviceForStore(store), family_.table});
}

std::vector<int64_t> QELDLaurexAnalogColors() { return {2, 20, 19, 21, 13, 10, 14, 16, 15, 18, 17}; }

// The order is the gallery order, and the first place is special: numerals() drops whatever stands
// there unless the number system is 1. Reordering would move that condition to another style.
std::vector<int64_t> QELDNumeralsStyles() { return {7, 0, 4, 3, 6, 1, 5, 2}; }

std::shared_ptr<const Options> QELDChronographOrderedColorEditOptionsForDevice(const std::shared_ptr<ZLVDevice>& device) {
    auto palette = KQShared<ChronographPalette>::get([] { return std::make_shared<ChronographPalette>(); });
    std::lock_guard lock(palette->mutex);
    // Rebuilds on first use or when asked for another watch. An expired pointer locks to null,
    // which differs from any live device. Only the latest watch is remembered, so alternating
    // between two rebuilds on each call.
    if (!palette->colors || palette->device.lock() != device) {
        auto colors = std::make_shared<Options>();
        for (int64_t color : {1, 4, 2, 3, 6, 8, 5, 0}) colors->push_back(QELPaletteColorEditOption.optionWithPaletteColor(color, device));
        // The new list is filled before it replaces the old one, which is never changed in place.
        // A caller still holding the earlier palette keeps a valid list.
        palette->colors = colors;
        palette->device = device;
    }
    return palette->colors;
}

// Creates the shared curators one after another for the effect alone; the results are dropped. The
// sequence is written out because the registry is a map sorted by name and cannot supply it.
void QELDMakeGalleryFamilyCurators() {
    QELDCompanionGalleryNewFacesCurator::sharedInstance();
    QELDCompanionGalleryActivityFacesCurator::sharedInstance();
    QELDCompanionGalleryNumeralsFacesCurator::sharedInstance();
    QELDCompanionGalleryUtilityFacesCurator::sharedInstance();
    QELDCompanionGalleryModularFacesCurator::sharedInstance();
    QELDCompanionGallerySimpleFacesCurator::sharedInstance();
    QELDCompanionGalleryMotionFacesCurator::sharedInstance();
    QELDCompanionGalleryAstronomyFacesCurator::sharedInstance();
    QELDCompanionGalleryColorFacesCurator::sharedInstance();
    QELDCompanionGallerySolarFacesCurator::sharedInstance();
    QELDCompanionGalleryTimelapseFacesCurator::sharedInstance();
    QELDCompanionGalleryChronograhFacesCurator::sharedInstance();
    QELDCompanionGalleryExtraLargeFacesCurator::sharedInstance();
    QELDCompanionGalleryKaleidoscopeFacesCurator::sharedInstance();
    QELDCompanionGalleryUpNextFacesCurator::sharedInstance();
    QELDCompanionGalleryTavrekFacesCurator::sharedInstance();
    QELDCompanionGalleryLaurexAnalogFacesCurator::sharedInstance();
    QELDCompanionGalleryLaurexDigitalFacesCurator::sharedInstance();
    QELDCompanionGalleryPathkinFacesCurator::sharedInstance();
    QELDCompanionGalleryGlenmoorAnalogFacesCurator::sharedInstance();
    QELDCompanionGalleryGlenmoorDigitalFacesCurator::sharedInstance();
    QELDCompanionGalleryBreatheFacesCurator::sharedInstance();
    QELDCompanionGallerySmokeFacesCurator::sharedInstance();
    QELDCompanionGalleryMetallicFacesCurator::sharedInstance();
    QELDCompanionGalleryFireWaterFacesCurator::sharedInstance();
    QELDCompanionGalleryPrideFacesCurator::sharedInstance();
    QELDCompanionGalleryDapperPairFacesCurator::sharedInstance();
    // The two photo curators stand before the last family.
    QELDCompanionGalleryLegacyPhotoFacesCurator::sharedInstance();
    // Neither a registry entry nor a family builder stands behind this one; it implements the
    // curator interface itself and is listed here just for its place in the order.
    QELDCompanionGalleryPhotosFacesCurator::sharedInstance();
    QELDCompanionGalleryInfinityFacesCurator::sharedInstance();
}
