// Single-row posts through a dataset (one field edited, then posted) against
// the same updates through one prepared statement, in one transaction.
//
//   bench_post [--rows=N]
//
// The program builds a small sample database in a temporary folder of its
// own and adds a table of numbered rows to it. Each round of each side
// updates N rows (10,000; TULVO_BENCH_ROWS or --rows=N) that no round has
// touched before, so that neither side meets the record versions the other
// left: the dataset opens over its rows (fetched whole, untimed), then edits
// and posts each; the baseline executes an UPDATE prepared once on the
// client API, row after row. Five rounds each, alternating, the fastest
// counted, in processor time of the process (the engine runs in it). The
// summary gives each side's microseconds a post and ends with
// "post_ratio: X.XX", the dataset's time over the baseline's.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/fetch_baseline.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "dbaccess/statement/query.h"
#include "framework/core/data/fields.h"

namespace {

using namespace fetch_baseline;

constexpr int Rounds = 5;

// The write transaction both sides post in.
std::unique_ptr<TFIBTransaction> WriteTransaction(TFIBDatabase& database) {
  auto transaction = std::make_unique<TFIBTransaction>(nullptr);
  transaction->SetDefaultDatabase(&database);
  for (const char* line : {"write", "read_committed", "rec_version", "nowait"}) transaction->TRParams().Add(line);
  transaction->StartTransaction();
  return transaction;
}

void Execute(TFIBDatabase& database, TFIBTransaction& transaction, const std::string& text) {
  Check(ClientAPI().isc_dsql_execute_immediate(StatusVector(), database.HandleAddress(),
                                               transaction.HandleAddress(), 0, text.c_str(), 3, nullptr));
}

// The rows first..first+count-1 of POSTS, edited and posted one by one.
class TDataSetPosts {
 public:
  TDataSetPosts(TFIBDatabase& database, TFIBTransaction& transaction) : FDataSet(nullptr) {
    FDataSet.SetName("fdsPosts");
    FDataSet.SetDatabase(&database);
    FDataSet.SetTransaction(&transaction);
    FDataSet.SetUpdateTransaction(&transaction);
    FDataSet.SelectSQL().SetText("select ID, N from POSTS where ID between ?LO and ?HI order by ID");
    FDataSet.UpdateSQL().SetText("update POSTS set N = ?N where ID = ?OLD_ID");
  }

  void Open(int first, int count) {
    FDataSet.Close();
    FDataSet.SelectQuery().Params().ByName("LO")->SetAsInteger(first);
    FDataSet.SelectQuery().Params().ByName("HI")->SetAsInteger(first + count - 1);
    FDataSet.Open();
    FDataSet.FetchAll();
    FDataSet.First();
  }

  [[gnu::noinline]] std::int64_t PostAll() {
    std::int64_t posts = 0;
    TField* n = FDataSet.FieldByName("N");
    for (; !FDataSet.Eof(); FDataSet.Next()) {
      FDataSet.Edit();
      n->SetAsInteger(static_cast<int>(++posts));
      FDataSet.Post();
    }
    return posts;
  }

 private:
  TpFIBDataSet FDataSet;
};

// The same UPDATE prepared once on the client API, its two parameters in one
// input descriptor.
class TPlainPosts {
 public:
  TPlainPosts(TFIBDatabase& database, TFIBTransaction& transaction) : FTransaction(transaction) {
    const TClientEntryPoints& api = ClientAPI();
    Check(api.isc_dsql_alloc_statement2(StatusVector(), database.HandleAddress(), FHandle.Address()));
    Check(api.isc_dsql_prepare(StatusVector(), transaction.HandleAddress(), FHandle.Address(), 0,
                               "update POSTS set N = ? where ID = ?", 3, nullptr));
    FInputBuffer = std::make_unique<char[]>(XSQLDA_LENGTH(2));
    std::memset(FInputBuffer.get(), 0, XSQLDA_LENGTH(2));
    XSQLDA* input = Input();
    input->version = SQLDA_VERSION1;
    input->sqln = 2;
    input->sqld = 2;
    for (int i = 0; i < 2; ++i) {
      XSQLVAR& var = input->sqlvar[i];
      var.sqltype = SQL_LONG;
      var.sqllen = sizeof(ISC_LONG);
      var.sqldata = reinterpret_cast<ISC_SCHAR*>(&FValues[i]);
      var.sqlind = nullptr;
    }
  }

  void Open(int first, int count) {
    FFirst = first;
    FCount = count;
  }

  [[gnu::noinline]] std::int64_t PostAll() {
    const TClientEntryPoints& api = ClientAPI();
    for (int i = 0; i < FCount; ++i) {
      FValues[0] = i + 1;
      FValues[1] = FFirst + i;
      Check(api.isc_dsql_execute(StatusVector(), FTransaction.HandleAddress(), FHandle.Address(), SQLDA_VERSION1,
                                 Input()));
    }
    return FCount;
  }

 private:
  XSQLDA* Input() { return reinterpret_cast<XSQLDA*>(FInputBuffer.get()); }

  TFIBTransaction& FTransaction;
  TStatementHandle FHandle;
  std::unique_ptr<char[]> FInputBuffer;
  ISC_LONG FValues[2] = {0, 0};
  int FFirst = 0;
  int FCount = 0;
};

struct TPostTiming {
  double Cpu = 1e30;  // seconds, the fastest round
  std::int64_t Posts = 0;
};

template <class Side>
void TimeRound(Side& side, int first, int count, TPostTiming& timing) {
  side.Open(first, count);
  const double start = ProcessCpuSeconds();
  const std::int64_t posts = side.PostAll();
  const double cpu = ProcessCpuSeconds() - start;
  if (cpu < timing.Cpu) timing.Cpu = cpu;
  timing.Posts = posts;
}

int Run(int argc, char** argv) {
  const int rows = BenchRowCount(argc, argv, 10000);
  TTemporaryFolder folder;
  const std::string path = (std::filesystem::path(folder.Path()) / "town.fdb").string();
  BuildSampleDatabase(path, TTownSize{200, 20}, false);

  TSession session(path);
  TFIBDatabase& database = *session.Database;
  {
    const std::unique_ptr<TFIBTransaction> ddl = WriteTransaction(database);
    Execute(database, *ddl, "create table POSTS (ID integer not null primary key, N integer)");
    ddl->Commit();
  }
  const std::unique_ptr<TFIBTransaction> transaction = WriteTransaction(database);
  const int total = rows * Rounds * 2;
  Execute(database, *transaction,
          "execute block as declare i integer = 1; begin while (i <= " + std::to_string(total) +
              ") do begin insert into POSTS values (:i, 0); i = i + 1; end end");
  transaction->CommitRetaining();

  TDataSetPosts dataSet(database, *transaction);
  TPlainPosts plain(database, *transaction);
  TPostTiming dataSetTiming, plainTiming;
  int first = 1;
  for (int round = 0; round < Rounds; ++round) {
    TimeRound(plain, first, rows, plainTiming);
    first += rows;
    TimeRound(dataSet, first, rows, dataSetTiming);
    first += rows;
  }
  transaction->Rollback();
  if (dataSetTiming.Posts != rows || plainTiming.Posts != rows) {
    std::fprintf(stderr, "bench_post: %lld posts through the dataset, %lld plain, of %d\n",
                 static_cast<long long>(dataSetTiming.Posts), static_cast<long long>(plainTiming.Posts), rows);
    return 1;
  }
  const double perPlain = plainTiming.Cpu * 1e6 / rows;
  const double perDataSet = dataSetTiming.Cpu * 1e6 / rows;
  std::printf("posts: %d a round, %d rounds each (%s)\n", rows, Rounds, path.c_str());
  std::printf("plain prepared statement: %.2f us a post\n", perPlain);
  std::printf("TpFIBDataSet edit and post: %.2f us a post\n", perDataSet);
  std::printf("post_ratio: %.2f\n", perDataSet / perPlain);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunFetchBenchmark("bench_post", Run, argc, argv); }
