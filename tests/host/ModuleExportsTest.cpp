// The module as a host's loader sees it: the exports, the factory and what it creates.

#include "tests/host/BuiltBundle.h"
#include "tools/hostkit/Vst3Module.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace
{
using namespace Steinberg;

using Bytes = std::array<unsigned char, 16>;

// Copies the 16 id bytes into an array, so ids compare with == and print in gtest failure
// messages.
Bytes bytesOf (const TUID id)
{
    Bytes b {};
    std::memcpy (b.data(), id, 16);
    return b;
}

// How the SDK lays out a class id's four 32-bit words in its 16 bytes differs by platform. On
// Windows it is COM's GUID: the first word, then the second as two 16-bit halves, each of them
// little-endian, and the last eight bytes as they stand. Elsewhere all four words are big-endian.
Bytes classIdFromWords (uint32 w1, uint32 w2, const char* w3, const char* w4)
{
    Bytes b {};
    for (int i = 0; i < 4; ++i)
    {
#if SMTG_OS_WINDOWS
        // On Windows, w1 is written low byte first. For w2, i = 0 and 1 shift by 16 and 24, and i
        // = 2 and 3 shift by 0 and 8. For example, 0x1234ABCD gives 0x34, 0x12, 0xCD, 0xAB.
        b[static_cast<size_t> (i)] = static_cast<unsigned char> (w1 >> (8 * i));
        b[static_cast<size_t> (4 + i)] = static_cast<unsigned char> (w2 >> (i < 2 ? 16 + 8 * i : 8 * (i - 2)));
#else
        // Elsewhere, each word is written most significant byte first, so 0xABCDEF01 gives 0xAB,
        // 0xCD, 0xEF, 0x01.
        b[static_cast<size_t> (i)] = static_cast<unsigned char> (w1 >> (24 - 8 * i));
        b[static_cast<size_t> (4 + i)] = static_cast<unsigned char> (w2 >> (24 - 8 * i));
#endif
        // The last two words are taken as four characters each; any terminator beyond index 3 is
        // never read.
        b[static_cast<size_t> (8 + i)] = static_cast<unsigned char> (w3[i]);
        b[static_cast<size_t> (12 + i)] = static_cast<unsigned char> (w4[i]);
    }
    return b;
}

// The ids' bytes as a host reads them, written out for each platform.
#if SMTG_OS_WINDOWS
const Bytes componentId { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'Z', 'U', 'N', 'O', 'R', 'v', 'e', 'x' };
const Bytes controllerId { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 'Z', 'U', 'N', 'O', 'R', 'v', 'e', 'x' };
#else
// These are the same two ids in the non-Windows order; only the first eight bytes differ from the
// Windows tables.
const Bytes componentId { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'Z', 'U', 'N', 'O', 'R', 'v', 'e', 'x' };
const Bytes controllerId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'Z', 'U', 'N', 'O', 'R', 'v', 'e', 'x' };
#endif

// Narrows a NUL-terminated UTF-16 string to ASCII, turning each non-ASCII unit into '?'. This is
// enough for comparing against the ASCII expectations here.
std::string fromUtf16 (const char16* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += *text < 128 ? static_cast<char> (*text) : '?';
    return out;
}

// Checks that a fixed-size field is zero-filled from its terminator to its full capacity, not
// merely terminated. The text must be terminated within capacity.
bool onlyZerosAfter (const char* text, size_t capacity)
{
    for (size_t i = std::strlen (text); i < capacity; ++i)
        if (text[i] != 0)
            return false;
    return true;
}

struct ExpectedClass
{
    const char* category;
    const Bytes* id;
};

// Listed in the factory's class index order; ClassRecordsInAllThreeForms indexes this array with
// the factory index.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", &componentId },
    { "Component Controller Class", &controllerId },
};

class ModuleExports : public ::testing::Test
{
protected:
    // Each test opens the module afresh and takes its factory from it; the fixture's module member
    // holds the open library for the test's duration.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (module.open (builtBundle().getFullPathName().toStdString(), error)) << error;
        factory = module.getFactory();
    }

    // Queries the factory for a newer interface. EXPECT rather than ASSERT lets the function
    // return null, for the caller to assert on. A successful query gives a reference that the
    // caller releases.
    template <typename Interface> Interface* factoryAs (const TUID iid)
    {
        Interface* result = nullptr;
        EXPECT_EQ (factory->queryInterface (iid, reinterpret_cast<void**> (&result)), kResultOk);
        return result;
    }

    Vst3Module module;
    IPluginFactory* factory = nullptr;
};
} // namespace

#if SMTG_OS_WINDOWS
// InitDll and ExitDll are called once more, beyond the loader's own call. The factory must still
// report both classes afterwards, so the extra pair leaves the module usable.
TEST_F (ModuleExports, ExportsTheWindowsEntryPoints)
{
    using DllFunction = bool (PLUGIN_API*) ();
    auto initDll = reinterpret_cast<DllFunction> (module.findExport ("InitDll"));
    auto exitDll = reinterpret_cast<DllFunction> (module.findExport ("ExitDll"));
    ASSERT_NE (initDll, nullptr);
    ASSERT_NE (exitDll, nullptr);
    EXPECT_NE (module.findExport ("GetPluginFactory"), nullptr);
    // The loader called InitDll once already; a second pair, as a host that loads twice makes, succeeds too.
    EXPECT_TRUE (initDll());
    EXPECT_TRUE (exitDll());
    EXPECT_EQ (factory->countClasses(), 2);
    // Linux's entry points do not exist here.
    EXPECT_EQ (module.findExport ("ModuleEntry"), nullptr);
    EXPECT_EQ (module.findExport ("ModuleExit"), nullptr);
}
#else
// The Linux entry points and the factory getter must be exported, and the Windows-only ones must
// be absent.
TEST_F (ModuleExports, ExportsTheLinuxEntryPoints)
{
    EXPECT_NE (module.findExport ("ModuleEntry"), nullptr);
    EXPECT_NE (module.findExport ("ModuleExit"), nullptr);
    EXPECT_NE (module.findExport ("GetPluginFactory"), nullptr);
    // Windows-only entry points do not exist here.
    EXPECT_EQ (module.findExport ("InitDll"), nullptr);
    EXPECT_EQ (module.findExport ("ExitDll"), nullptr);
}
#endif

TEST_F (ModuleExports, FactoryRecord)
{
    PFactoryInfo info {};
    // Besides the vendor record, the flags must be exactly kUnicode (16), with no other flag set,
    // and a null info pointer must be rejected with kInvalidArgument.
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Zuno Q7");
    EXPECT_STREQ (info.url, "https://zunoq7.example.com");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (factory->getFactoryInfo (nullptr), kInvalidArgument);
}

// Ties the literal byte tables to their four-word form on the current platform only.
TEST_F (ModuleExports, ClassIdsAreBuiltFromTheirFourWords)
{
    EXPECT_EQ (componentId, classIdFromWords (0xABCDEF01, 0x9182FAEB, "ZUNO", "Rvex"));
    EXPECT_EQ (controllerId, classIdFromWords (0xABCDEF01, 0x1234ABCD, "ZUNO", "Rvex"));
}

// Reads both classes through IPluginFactory, IPluginFactory2 and IPluginFactory3. Id, cardinality,
// category and name must agree across all three forms, and the extended fields must agree between
// the second and third.
TEST_F (ModuleExports, ClassRecordsInAllThreeForms)
{
    ASSERT_EQ (factory->countClasses(), 2);
    auto* factory2 = factoryAs<IPluginFactory2> (INLINE_UID_OF (IPluginFactory2));
    auto* factory3 = factoryAs<IPluginFactory3> (INLINE_UID_OF (IPluginFactory3));
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (int32 i = 0; i < 2; ++i)
    {
        const auto& expected = expectedClasses[i];
        SCOPED_TRACE (expected.category);

        PClassInfo basic {};
        ASSERT_EQ (factory->getClassInfo (i, &basic), kResultOk);
        EXPECT_EQ (bytesOf (basic.cid), *expected.id);
        // 0x7FFFFFFF is the SDK's kManyInstances.
        EXPECT_EQ (basic.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (basic.category, expected.category);
        EXPECT_STREQ (basic.name, "Kelvo Trance Synth");
        // The name field must be zero-filled after the name, so no stale bytes reach a host that
        // copies the whole field.
        EXPECT_TRUE (onlyZerosAfter (basic.name, sizeof (basic.name)));

        PClassInfo2 extended {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &extended), kResultOk);
        EXPECT_EQ (bytesOf (extended.cid), *expected.id);
        EXPECT_EQ (extended.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (extended.category, expected.category);
        EXPECT_STREQ (extended.name, "Kelvo Trance Synth");
        EXPECT_EQ (extended.classFlags, 2u);
        EXPECT_STREQ (extended.subCategories, "Instrument|Synth");
        EXPECT_STREQ (extended.vendor, "Zuno Q7");
        EXPECT_STREQ (extended.version, "1.11.0");
        EXPECT_STREQ (extended.sdkVersion, "VST 3.8.0");

        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_EQ (bytesOf (wide.cid), *expected.id);
        EXPECT_EQ (wide.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (wide.category, expected.category);
        EXPECT_EQ (fromUtf16 (wide.name), "Kelvo Trance Synth");
        EXPECT_EQ (wide.classFlags, 2u);
        EXPECT_STREQ (wide.subCategories, "Instrument|Synth");
        EXPECT_EQ (fromUtf16 (wide.vendor), "Zuno Q7");
        EXPECT_EQ (fromUtf16 (wide.version), "1.11.0");
        EXPECT_EQ (fromUtf16 (wide.sdkVersion), "VST 3.8.0");
    }

    // Releases the references that the two queryInterface calls added.
    factory3->release();
    factory2->release();
}

TEST_F (ModuleExports, ComponentIdCreatesAComponentOwningTheProcessor)
{
    TUID cid;
    std::memcpy (cid, componentId.data(), 16);
    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (cid, INLINE_UID_OF (Vst::IComponent), reinterpret_cast<void**> (&component)),
        kResultOk);
    ASSERT_NE (component, nullptr);

    TUID controllerClass {};
    // The component must name the controller class that the factory lists second.
    EXPECT_EQ (component->getControllerClassId (controllerClass), kResultOk);
    EXPECT_EQ (bytesOf (controllerClass), controllerId);

    // The processor already exists: its single program is listed by name.
    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (
        component->queryInterface (INLINE_UID_OF (Vst::IUnitInfo), reinterpret_cast<void**> (&units)), kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    // kResultTrue has the same value as kResultOk in the SDK.
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.programCount, 1);
    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (fromUtf16 (name), "Default");
    units->release();

    Vst::IEditController* notAController = nullptr;
    // The component and controller are separate classes: the query must fail and leave the out
    // pointer null.
    EXPECT_NE (
        component->queryInterface (INLINE_UID_OF (Vst::IEditController), reinterpret_cast<void**> (&notAController)),
        kResultOk);
    EXPECT_EQ (notAController, nullptr);
    component->release();
}

TEST_F (ModuleExports, ControllerIdCreatesAController)
{
    TUID cid;
    std::memcpy (cid, controllerId.data(), 16);
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (
        factory->createInstance (cid, INLINE_UID_OF (Vst::IEditController), reinterpret_cast<void**> (&controller)),
        kResultOk);
    ASSERT_NE (controller, nullptr);

    Vst::IComponent* notAComponent = nullptr;
    // Likewise, the controller must not also be the component.
    EXPECT_NE (controller->queryInterface (INLINE_UID_OF (Vst::IComponent), reinterpret_cast<void**> (&notAComponent)),
        kResultOk);
    EXPECT_EQ (notAComponent, nullptr);
    controller->release();
}

TEST_F (ModuleExports, OtherIdsCreateNothing)
{
    // Near misses that must all be refused: one word changed, or a single character changed in the
    // third or fourth word, plus a zeroed id.
    const Bytes others[] = {
        classIdFromWords (0x0101ABAB, 0xABCDEF01, "ZUNO", "Rvex"), // the client's private holder interface
        classIdFromWords (0xABCDEF01, 0x9182FAEB, "ZUNO", "Rvey"),
        classIdFromWords (0xABCDEF01, 0x1234ABCD, "ZUNP", "Rvex"),
        Bytes {},
    };
    for (const auto& other : others)
    {
        TUID cid;
        std::memcpy (cid, other.data(), 16);
        // The out pointer starts non-null, so the test can see that a failed createInstance clears
        // it.
        void* object = reinterpret_cast<void*> (0x1);
        EXPECT_NE (factory->createInstance (cid, INLINE_UID_OF (Vst::IComponent), &object), kResultOk);
        EXPECT_EQ (object, nullptr);
    }
}

// The framework shares one factory between calls and adds a reference per call
// (other hosts in this process may hold references too, so counts are relative);
// every caller owns exactly one reference and must release it.
TEST_F (ModuleExports, EachGetPluginFactoryCallOwnsOneReference)
{
    // addRef returns the count after adding, so before is the current count plus one. For example,
    // if the count is 3, before is 4. The call below raises the count to 4, addRef gives 5, and
    // the two releases give 4 and then 3.
    const uint32 before = factory->addRef();
    factory->release();

    IPluginFactory* again = module.callGetPluginFactory();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again, factory);
    EXPECT_EQ (again->addRef(), before + 1);
    EXPECT_EQ (again->release(), before);
    EXPECT_EQ (again->release(), before - 1);
    // The fixture's factory pointer is still usable once the count is back where it started.
    EXPECT_EQ (factory->countClasses(), 2);
}
