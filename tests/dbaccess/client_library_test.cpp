/*
 * Tests how the client library's entry points are bound. CheckClientLibrary loads the named
 * library once and fills the table that ClientAPI returns. ShutdownClientLibrary unloads it and
 * clears the status interpreter. A failed load leaves nothing loaded, so the next check tries
 * again. Each test names a library with UseLibrary, checks it, then compares the table with the
 * loader's own view through dlopen and dlsym and with the call counts the fake client records.
 */
#include "dbaccess/client/client_library.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbaccess/client/client_api.h"
#include "dbaccess/client/errors.h"
#include "dbaccess/client/status_vector.h"
#include "tests/dbaccess/fake_client.h"
#include "tests/support/raised.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace {

// Asks the loader whether the library is already mapped, without loading it: RTLD_NOLOAD gives
// null when it is not. The reference this lookup takes is dropped at once, so the pointer only
// serves for comparison and for dlsym.
void* MappedHandle(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);  // the binding still holds it
  return handle;
}

// Every mandatory, version 6 and version query entry point in the table must be the very symbol
// the loaded library exports, and the version the library reports must show up as the major and
// minor numbers.
TEST_F(FakeClientTest, BindsEveryEntryPointToTheLibrarysOwn) {
  UseLibrary(FakeClientFull);
  CheckClientLibrary();
  ASSERT_TRUE(ClientLibrary().Loaded());

  void* handle = MappedHandle(FakeClientFull);
  ASSERT_NE(handle, nullptr);
  const TClientEntryPoints& api = ClientAPI();
// Expands once for each entry point name in a group, compares the table's pointer with the
// library's symbol of that name, and prints the name on a mismatch.
#define TULVO_EXPECT_OWN(name) EXPECT_EQ(reinterpret_cast<void*>(api.name), dlsym(handle, #name)) << #name;
  TULVO_CLIENT_MANDATORY_ENTRY_POINTS(TULVO_EXPECT_OWN)
  TULVO_CLIENT_VERSION6_ENTRY_POINTS(TULVO_EXPECT_OWN)
  TULVO_CLIENT_VERSION_QUERY_ENTRY_POINTS(TULVO_EXPECT_OWN)
#undef TULVO_EXPECT_OWN
  EXPECT_EQ(ClientLibrary().ClientMajorVersion(), 3);
  EXPECT_EQ(ClientLibrary().ClientMinorVersion(), 0);
}

// A second check with the library already bound must hand out the same table and must not ask the
// library again.
TEST_F(FakeClientTest, TwoConnectionsBindTheLibraryOnce) {
  UseLibrary(FakeClientFull);
  const TFakeClient fake(FakeClientFull);
  CheckClientLibrary();
  const TClientEntryPoints* table = &ClientAPI();
  CheckClientLibrary();
  EXPECT_EQ(&ClientAPI(), table);
  // Binding asks the library for its version once.
  EXPECT_EQ(fake.Calls("isc_get_client_major_version"), 1);
  EXPECT_EQ(fake.Calls("isc_get_client_minor_version"), 1);
}

// A library the loader cannot find raises a client error with this code on each of two checks in a
// row, so a failed load is not remembered and each check goes back to the loader.
TEST_F(FakeClientTest, MissingLibraryRaises62AndIsTriedAgain) {
  UseLibrary("libtulvo-no-such-client.so.9");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const TRaised raised = RaisedBy<EFIBClientError>([&] { CheckClientLibrary(); });
    EXPECT_EQ(raised.Code, ceClientLibraryNotFound);
    EXPECT_EQ(raised.Message,
              "InterBase library libfbclient.so.2 not found in the path. Please install InterBase to "
              "use this functionality");
    EXPECT_FALSE(ClientLibrary().Loaded());
  }
  // Nothing reaches the table of a library that is not there.
  EXPECT_THROW(ClientAPI(), EFIBClientError);
}

// What the system's loader says when the library lacks the entry point.
std::string MissingEntryPointText(const char* path, const char* name) {
  // A library that cannot load at all gives a text without the entry point's name, which the
  // caller's ASSERT on that name rejects.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return "cannot load " + std::string(path);
  // Clears any earlier loader error, so the text read after dlsym belongs to this lookup alone.
  dlerror();
  dlsym(handle, name);
  const char* reason = dlerror();
  // dlerror gives null when the symbol was found, and the text is then empty.
  std::string text = reason != nullptr ? reason : "";
  dlclose(handle);
  return text;
}

// A missing mandatory entry point is reported with the system's own error
// for the missing name. The library must not stay loaded with a half bound
// table: every later check raises again, and nothing calls through it.
TEST_F(FakeClientTest, MissingMandatoryEntryPointRaisesTheSystemsErrorAndLeavesNothingLoaded) {
  // The binding must report the loader's own wording for the missing symbol word for word. The
  // ASSERT keeps the test from comparing against an unrelated text.
  const std::string expected = MissingEntryPointText(FakeClientBroken, "isc_transaction_info");
  ASSERT_NE(expected.find("isc_transaction_info"), std::string::npos) << expected;
  UseLibrary(FakeClientBroken);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(MessageOf<EOSError>([&] { CheckClientLibrary(); }), expected);
    EXPECT_FALSE(ClientLibrary().Loaded());
    // After the failed bind the library is no longer mapped, and the status interpreter holds no
    // pointer into it.
    EXPECT_EQ(MappedHandle(FakeClientBroken), nullptr);
    EXPECT_EQ(GetStatusInterpreter().SqlCode, nullptr);
  }
  EXPECT_THROW(ClientAPI(), EOSError);
}

// SetFileName raises while a library is loaded and leaves the name as it was. After
// ShutdownClientLibrary the old library is unmapped, and a new name can be set and bound.
TEST_F(FakeClientTest, LibraryCannotBeSwappedWhileLoaded) {
  UseLibrary(FakeClientFull);
  CheckClientLibrary();
  EXPECT_THROW(ClientLibrary().SetFileName(FakeClientVersion5), EInvalidOperation);
  EXPECT_EQ(ClientLibrary().FileName(), FakeClientFull);

  ShutdownClientLibrary();
  EXPECT_FALSE(ClientLibrary().Loaded());
  EXPECT_EQ(MappedHandle(FakeClientFull), nullptr);
  ClientLibrary().SetFileName(FakeClientVersion5);
  CheckClientLibrary();
  EXPECT_NE(MappedHandle(FakeClientVersion5), nullptr);
}

// Server errors are read through the entry points of the bound library, and
// only while it is bound.
TEST_F(FakeClientTest, ServerErrorsAreReadThroughTheBoundLibrary) {
  UseLibrary(FakeClientFull);
  CheckClientLibrary();
  const TFakeClient fake(FakeClientFull);
  // From here on the fake's attach returns isc_io_error.
  fake.Fail("isc_attach_database", isc_io_error);

  isc_db_handle db = 0;
  ASSERT_EQ(ClientAPI().isc_attach_database(StatusVector(), 0, "x.fdb", &db, 0, nullptr), isc_io_error);
  try {
    // Given null, RaiseStatusError builds its error from what the failed attach left: its SQL
    // code, the server code and the text produced by the library's interpreter entry points.
    RaiseStatusError(nullptr);
  } catch (const EFIBInterBaseError& e) {
    EXPECT_EQ(e.SQLCode(), -902);
    EXPECT_EQ(e.ServerErrorCode(), isc_io_error);
    EXPECT_EQ(e.Message(), "Fake SQL code -902.Fake failure 335544344.\r\n");
  }
  // The failed attach leaves the database handle at zero.
  EXPECT_EQ(db, 0u);

  ShutdownClientLibrary();
  // Shutting down clears the interpreter's entry points, so no later error is read through an
  // unloaded library.
  EXPECT_EQ(GetStatusInterpreter().SqlCode, nullptr);
  EXPECT_EQ(GetStatusInterpreter().Interprete, nullptr);
}

// One stand-in of an entry point an older client lacks, called with
// arguments that would do harm if it were called for real.
struct TStandInCase {
  // The entry point's name, which starts the expected error message and labels the case when
  // printed.
  const char* Name;
  // Calls that entry point through the bound table with null and zero arguments.
  std::function<void(const TClientEntryPoints&)> Call;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TStandInCase& c, std::ostream* os) { *os << c.Name; }

class OlderClient : public FakeClientTest, public ::testing::WithParamInterface<TStandInCase> {};

// The older library binds without error, but each entry point of the version 6 and version query
// groups raises a missing function client error that names it.
TEST_P(OlderClient, BindsAndRaises63OnUse) {
  UseLibrary(FakeClientVersion5);
  CheckClientLibrary();
  const TFakeClient fake(FakeClientVersion5);
  const TRaised raised = RaisedBy<EFIBClientError>([&] { GetParam().Call(ClientAPI()); });
  EXPECT_EQ(raised.Code, ceClientFunctionMissing);
  EXPECT_EQ(raised.Message,
            std::string(GetParam().Name) +
                " is an InterBase6 function. Please upgrade to InterBase6 to use this functonality");
  // The library's own entry point of the same name, where it has one, stays
  // unused: the group goes with its probe.
  EXPECT_EQ(fake.Calls("isc_service_attach"), 0);
  EXPECT_EQ(fake.Calls("isc_get_client_major_version"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, OlderClient,
    ::testing::Values(
        TStandInCase{"isc_rollback_retaining",
                     [](const TClientEntryPoints& api) { api.isc_rollback_retaining(nullptr, nullptr); }},
        TStandInCase{"isc_service_attach",
                     [](const TClientEntryPoints& api) {
                       api.isc_service_attach(nullptr, 0, nullptr, nullptr, 0, nullptr);
                     }},
        TStandInCase{"isc_service_detach",
                     [](const TClientEntryPoints& api) { api.isc_service_detach(nullptr, nullptr); }},
        TStandInCase{"isc_service_query",
                     [](const TClientEntryPoints& api) {
                       api.isc_service_query(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
                     }},
        TStandInCase{"isc_service_start",
                     [](const TClientEntryPoints& api) {
                       api.isc_service_start(nullptr, nullptr, nullptr, 0, nullptr);
                     }},
        TStandInCase{"isc_decode_sql_date",
                     [](const TClientEntryPoints& api) { api.isc_decode_sql_date(nullptr, nullptr); }},
        TStandInCase{"isc_decode_sql_time",
                     [](const TClientEntryPoints& api) { api.isc_decode_sql_time(nullptr, nullptr); }},
        TStandInCase{"isc_decode_timestamp",
                     [](const TClientEntryPoints& api) { api.isc_decode_timestamp(nullptr, nullptr); }},
        TStandInCase{"isc_encode_sql_date",
                     [](const TClientEntryPoints& api) { api.isc_encode_sql_date(nullptr, nullptr); }},
        TStandInCase{"isc_encode_sql_time",
                     [](const TClientEntryPoints& api) { api.isc_encode_sql_time(nullptr, nullptr); }},
        TStandInCase{"isc_encode_timestamp",
                     [](const TClientEntryPoints& api) { api.isc_encode_timestamp(nullptr, nullptr); }},
        TStandInCase{"isc_portable_integer",
                     [](const TClientEntryPoints& api) { api.isc_portable_integer(nullptr, 8); }},
        TStandInCase{"isc_get_client_version ",
                     [](const TClientEntryPoints& api) { api.isc_get_client_version(nullptr); }},
        TStandInCase{"isc_get_client_major_version ",
                     [](const TClientEntryPoints& api) { api.isc_get_client_major_version(); }},
        TStandInCase{"isc_get_client_minor_version ",
                     [](const TClientEntryPoints& api) { api.isc_get_client_minor_version(); }}),
    [](const auto& info) { return std::to_string(info.index); });

#if defined(__i386__) || defined(__x86_64__)

// Restores the control word the test found, whatever happens in between.
class TControlWordScope {
 public:
  TControlWordScope() { _FPU_GETCW(FSaved); }
  ~TControlWordScope() { _FPU_SETCW(FSaved); }
  // The word as found; the test builds its changed word from it.
  fpu_control_t Saved() const { return FSaved; }

 private:
  fpu_control_t FSaved;
};

// Reads the current x87 control word.
fpu_control_t ControlWord() {
  fpu_control_t word;
  _FPU_GETCW(word);
  return word;
}

TEST_F(FakeClientTest, BindingLeavesExtendedPrecision) {
  const TControlWordScope scope;
  // Single precision and rounding towards zero, as a library's start-up code
  // might leave it.
  fpu_control_t changed = (scope.Saved() & ~_FPU_EXTENDED & ~_FPU_RC_ZERO) | _FPU_RC_ZERO;
  _FPU_SETCW(changed);

  UseLibrary(FakeClientFull);
  CheckClientLibrary();
  // Binding must set the precision to extended and leave the rounding mode alone, so the expected
  // word is the changed word with the extended bits added.
  EXPECT_EQ(ControlWord(), changed | _FPU_EXTENDED);

  // RestoreDefaultFPUControlWord goes back to the process default, __fpu_control, not to the word
  // the test started with.
  RestoreDefaultFPUControlWord();
  EXPECT_EQ(ControlWord(), __fpu_control);
}

#endif

TEST(DescriptorLength, FollowsTheNativeLayout) {
  // For one to four variables the length matches the native XSQLDA_LENGTH. Zero gives the header
  // alone, which is one variable's length less one XSQLVAR, and a negative count raises.
  for (int count = 1; count <= 4; ++count) EXPECT_EQ(DescriptorLength(count), XSQLDA_LENGTH(count)) << count;
  EXPECT_EQ(DescriptorLength(0), XSQLDA_LENGTH(1) - sizeof(XSQLVAR));
  EXPECT_THROW(DescriptorLength(-1), EInvalidOperation);
}

}  // namespace
