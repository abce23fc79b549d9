/*
 * Implements the shared text, list, wildcard, date, component and buffer routines declared in
 * helpers.h. Positions follow the 1-based convention, with 0 for not found, by turning
 * std::string_view offsets into positions through FoundPos. Case-insensitive routines do one of
 * two things. They either fold ASCII letters only, or upper-case both texts with the framework's
 * AnsiUpperCase and use offsets found in the folded text as positions in the original. Date
 * parsing changes only private copies of the format settings. Apart from the per-thread generator
 * in RandomDigits, the routines keep no state between calls.
 */
#include "dbaccess/util/helpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "framework/core/component/component.h"
#include "framework/core/text/datetime.h"
#include "framework/core/base/exceptions.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/component/strings.h"
#include "framework/core/text/text.h"

namespace {

// Bytes are compared as unsigned: Cyrillic letters (above 127) are never
// "control characters".
bool IsBlankChar(char c) { return static_cast<unsigned char>(c) < 33; }

// SameTextAscii uses this to decide whether two differing bytes may differ only by case.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Adding 32 maps 'A'..'Z' onto 'a'..'z', so 'Q' (81) becomes 'q' (113); every other byte,
// including those above 127, passes unchanged.
char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Turns a 0-based find result into a 1-based position: npos gives 0, and offset 4 gives 5.
int FoundPos(std::size_t p) { return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1; }

bool Contains(std::string_view chars, char c) { return chars.find(c) != std::string_view::npos; }

}  // namespace

// ---- Trimming and case --------------------------------------------------------

bool IsBlankText(std::string_view s) { return std::all_of(s.begin(), s.end(), IsBlankChar); }

// A list with no lines counts as blank, and each line is tested on its own, so nothing is inserted
// between lines.
bool IsBlankText(const TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i)
    if (!IsBlankText(lines.Strings(i))) return false;
  return true;
}

void TrimRightInPlace(std::string& s) {
  while (!s.empty() && IsBlankChar(s.back())) s.pop_back();
}

void TrimInPlace(std::string& s) {
  // The tail is trimmed first, so an all-blank text is already empty and find_if_not returns
  // end(), which makes the erase a no-op.
  TrimRightInPlace(s);
  auto first = std::find_if_not(s.begin(), s.end(), IsBlankChar);
  s.erase(s.begin(), first);
}

void TrimBounds(std::string_view s, int& first, int& last) {
  const int length = static_cast<int>(s.size());
  // For "  ab " (length 5), first stops at 3 and last at 4. For "   ", first runs to 4, and the
  // second loop never runs because 3 >= 4 fails, so last stays 3.
  first = 1;
  while (first <= length && IsBlankChar(s[first - 1])) ++first;
  last = length;
  while (last >= first && IsBlankChar(s[last - 1])) --last;
}

std::size_t TrimmedCLength(const char* p) {
  // A null pointer counts as an empty text, so strlen is never called on it.
  if (!p) return 0;
  std::size_t length = std::strlen(p);
  while (length > 0 && IsBlankChar(p[length - 1])) --length;
  return length;
}

std::string AsciiUpper(std::string_view s) {
  std::string result(s);
  for (char& c : result) c = AsciiUpperChar(c);
  return result;
}

void AsciiLowerInPlace(std::string& s) {
  for (char& c : s) c = AsciiLowerChar(c);
}

// ---- Pieces -------------------------------------------------------------------

void CopyInto(std::string_view src, std::string& dst, int start, int count) {
  // Raising start to 1 leaves count as given, so start 0 with count 3 on "abcdef" gives "abc"
  // rather than "ab".
  if (start < 1) start = 1;
  const int length = static_cast<int>(src.size());
  if (start > length || count <= 0) {
    dst.clear();
    return;
  }
  // count is cut to the characters left from start: start 5 with count 10 on "abcdef" gives "ef".
  count = std::min(count, length - start + 1);
  dst.assign(src.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::string ValueAfterEquals(std::string_view s) {
  const std::size_t p = s.find('=');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p + 1));
}

// Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c".
void SplitNameValue(std::string_view s, std::string& name, std::string& value) {
  const std::size_t p = s.find('=');
  if (p == std::string_view::npos) {
    name.assign(s);
    value.clear();
  } else {
    name.assign(s.substr(0, p));
    value.assign(s.substr(p + 1));
  }
}

std::string IfThen(bool flag, std::string_view a, std::string_view b) { return std::string(flag ? a : b); }

// ---- Comparing ----------------------------------------------------------------

bool SameWord(bool ignoreCase, std::string_view a, std::string_view b) {
  // Lengths are checked before the locale comparison, so texts of different byte length are never
  // equal here, whatever AnsiSameText would say.
  if (a.size() != b.size()) return false;
  return ignoreCase ? AnsiSameText(a, b) : a == b;
}

bool SameTextAscii(std::string_view a, std::string_view b, bool exact) {
  if (exact) return a == b;
  if (a.size() != b.size()) return false;
  // Only letters have a case: "0" and "P", or "@" and "`", are 32 apart too
  // but are different characters.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // Testing a[i] alone is enough: if it is a letter and both bytes fold to the same lower case,
    // b[i] can only be that letter in one of its two cases.
    if (!IsAsciiLetter(a[i]) || AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
  }
  return true;
}

bool IsInWordList(std::string_view s, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool IsInWordList(std::string_view s, std::initializer_list<std::string_view> list) {
  // The span views the initializer list's own storage, which lives until this call returns.
  return IsInWordList(s, std::span<const std::string_view>(list.begin(), list.size()));
}

// ---- Searching ----------------------------------------------------------------

int PosNoCase(std::string_view sub, std::string_view s) {
  // An empty sub gives 0 (not found), not position 1.
  if (sub.empty()) return 0;
  // The offset found in the upper-cased copy is returned as the position in s.
  return FoundPos(AnsiUpperCase(s).find(AnsiUpperCase(sub)));
}

int PosFrom(std::string_view sub, std::string_view s, int from) {
  // count is the whole length, so the window reaches the end of s; PosEx's substr clips the window
  // at the end of s.
  return PosEx(sub, s, from, static_cast<int>(s.size()));
}

int PosEx(std::string_view sub, std::string_view s, int from, int count) {
  // An empty sub or a non-positive count finds nothing.
  if (sub.empty() || count <= 0) return 0;
  if (from < 1) from = 1;
  // A from past the end gives 0; a from below 1 was first raised to 1.
  if (from > static_cast<int>(s.size())) return 0;
  const std::string_view window =
      s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
  const std::size_t p = window.find(sub);
  // An offset inside the window is turned back into a position in s: from 3 with a match at window
  // offset 2 gives 5. The match must lie wholly within the window.
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + from;
}

int PosWholeWord(std::string_view word, std::string_view s, std::string_view before, std::string_view after) {
  if (word.empty()) return 0;
  const std::string w = AnsiUpperCase(word);
  const std::string text = AnsiUpperCase(s);
  // Each occurrence is tried in turn. Searching again from p + 1 means that overlapping
  // occurrences are candidates too.
  for (std::size_t p = text.find(w); p != std::string::npos; p = text.find(w, p + 1)) {
    const std::size_t end = p + w.size();
    // The neighbouring characters come from the upper-cased text. In "x.id," with word "id",
    // before "." and after ",", the match at offset 2 has '.' before it and ',' after it, and
    // gives 3.
    const bool startOk = p == 0 || Contains(before, text[p - 1]);
    const bool endOk = end == text.size() || Contains(after, text[end]);
    if (startOk && endOk) return static_cast<int>(p) + 1;
  }
  return 0;
}

int FirstPosOfAny(std::string_view chars, std::string_view s) {
  // An empty character set finds nothing.
  if (chars.empty()) return 0;
  return FoundPos(s.find_first_of(chars));
}

// ---- Replacing and words --------------------------------------------------------

namespace {

// Replaces every occurrence found in `searched` (of the same length as s) in s.
std::string ReplaceFound(std::string_view s, std::string_view searched, std::string_view pattern,
                         std::string_view replacement) {
  // An empty pattern would be found at the same offset forever without from advancing, so the text
  // is returned unchanged.
  if (pattern.empty()) return std::string(s);
  std::string result;
  result.reserve(s.size());
  std::size_t from = 0;
  for (std::size_t p = searched.find(pattern); p != std::string_view::npos;
       p = searched.find(pattern, from)) {
    result.append(s.substr(from, p - from));
    result.append(replacement);
    from = p + pattern.size();
  }
  result.append(s.substr(from));
  return result;
}

}  // namespace

std::string ReplaceAll(std::string_view s, std::string_view pattern, std::string_view replacement) {
  // The text is its own search text, so the matching is exact.
  return ReplaceFound(s, s, pattern, replacement);
}

std::string ReplaceAllNoCase(std::string_view s, std::string_view pattern, std::string_view replacement) {
  // Windows-1251 case folding maps byte to byte, so positions carry over.
  return ReplaceFound(s, AnsiUpperCase(s), AnsiUpperCase(pattern), replacement);
}

int WordCount(std::string_view s, std::string_view delimiters) {
  int count = 0;
  // Each pass skips one word and then one run of delimiters. "  a,,b " with delimiters " ," gives
  // 2. An empty text gives 0, and with no delimiters any non-empty text is one word.
  std::size_t p = s.find_first_not_of(delimiters);
  while (p != std::string_view::npos) {
    ++count;
    p = s.find_first_of(delimiters, p);
    if (p == std::string_view::npos) break;
    p = s.find_first_not_of(delimiters, p);
  }
  return count;
}

std::string WordAt(int n, std::string_view s, std::string_view delimiters) {
  // Words count from 1. An n below 1, or past the last word, gives an empty string.
  if (n < 1) return {};
  std::size_t p = s.find_first_not_of(delimiters);
  for (int i = 1; p != std::string_view::npos; ++i) {
    const std::size_t end = s.find_first_of(delimiters, p);
    // For the last word, end is npos and substr takes the rest of the text: WordAt(2, "a, bc", "
    // ,") gives "bc".
    if (i == n) return std::string(s.substr(p, end == std::string_view::npos ? end : end - p));
    if (end == std::string_view::npos) break;
    p = s.find_first_not_of(delimiters, end);
  }
  return {};
}

// ---- String lists -------------------------------------------------------------

bool IsEmptyStrings(const TStrings& list) {
  // Unlike IsBlankText, a line of spaces counts as not empty here.
  for (int i = 0; i < list.Count(); ++i)
    if (!list.Strings(i).empty()) return false;
  return true;
}

void DeleteEmptyLines(TStrings& list) {
  // The walk goes from the end, so a Delete shifts only lines that have already been visited.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (list.Strings(i).empty()) list.Delete(i);
}

void NamesMissingFrom(const TStrings& a, const TStrings& b, TStrings& result) {
  const auto* sorted = dynamic_cast<const TStringList*>(&b);
  // b's binary Find is used only when b is a TStringList that is sorted; otherwise the linear
  // IndexOf is used.
  const bool useFind = sorted && sorted->Sorted();
  result.Clear();
  for (int i = 0; i < a.Count(); ++i) {
    const std::string line = a.Strings(i);
    int index = -1;
    const bool held = useFind ? sorted->Find(line, index) : b.IndexOf(line) >= 0;
    // Every line of a that b lacks is added, duplicates included, with the object it carries in a.
    if (!held) result.AddObject(line, a.Objects(i));
  }
}

bool FindInSortedRange(const TStringList& list, std::string_view s, int low, int& index, int high) {
  low = std::max(low, 0);
  // The bounds are clipped to the list. An empty range returns false with index equal to the
  // clipped low.
  high = std::min(high, list.Count() - 1);
  bool found = false;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const std::string item = list.Strings(mid);
    // The comparison follows the list's own CaseSensitive flag, so the search agrees with the
    // order the list was sorted in.
    const int c = list.CaseSensitive() ? AnsiCompareStr(item, s) : AnsiCompareText(item, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      // On equality the search keeps moving left, so index ends on the first equal item. With
      // "a","b","b","c" and s "b", mid 1 matches and high becomes 0; then mid 0 ("a") moves low to
      // 1, so index is 1.
      if (c == 0) found = true;
    }
  }
  index = low;
  return found;
}

// ---- Wildcards ----------------------------------------------------------------

std::string CompressWildcards(std::string_view mask, char anyRun, char anyOne) {
  std::string result;
  result.reserve(mask.size());
  std::size_t i = 0;
  while (i < mask.size()) {
    if (mask[i] != anyRun && mask[i] != anyOne) {
      result += mask[i++];
      continue;
    }
    // A run of wildcards: it needs as many characters as it has single
    // wildcards, and any number more when it holds a run wildcard.
    int singles = 0;
    bool hasRun = false;
    for (; i < mask.size() && (mask[i] == anyRun || mask[i] == anyOne); ++i) {
      // The run wildcard is tested first, so when both wildcard characters are the same, every
      // wildcard counts as a run and "%%" becomes "%".
      if (mask[i] == anyRun)
        hasRun = true;
      else
        ++singles;
    }
    result.append(static_cast<std::size_t>(singles), anyOne);
    if (hasRun) result += anyRun;
  }
  return result;
}

bool MatchesLike(std::string_view s, std::string_view mask, char anyRun, char anyOne) {
  // Greedy match with one backtracking point, the last run wildcard: a
  // later run wildcard makes earlier choices irrelevant.
  std::size_t si = 0, mi = 0;
  std::size_t runMask = std::string_view::npos, runData = 0;
  while (si < s.size()) {
    // The run test comes before the single test, so a character that serves as both wildcards acts
    // as a run.
    if (mi < mask.size() && mask[mi] == anyRun) {
      runMask = mi++;
      runData = si;
    } else if (mi < mask.size() && (mask[mi] == anyOne || mask[mi] == s[si])) {
      ++mi;
      ++si;
    } else if (runMask != std::string_view::npos) {
      mi = runMask + 1;
      si = ++runData;
    } else {
      return false;
    }
  }
  while (mi < mask.size() && mask[mi] == anyRun) ++mi;
  return mi == mask.size();
}

bool MatchesMask(std::string_view s, std::string_view mask) { return MatchesLike(s, mask, '*', '?'); }

bool MatchesPercent(std::string_view s, std::string_view mask) { return MatchesLike(s, mask, '%', '%'); }

int IndexOfMask(const TStrings& list, std::string_view s, bool caseSensitive) {
  // The data is upper-cased once, and each mask is upper-cased as it is tried.
  const std::string text = caseSensitive ? std::string(s) : AnsiUpperCase(s);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string mask = caseSensitive ? list.Strings(i) : AnsiUpperCase(list.Strings(i));
    if (MatchesMask(text, mask)) return i;
  }
  return -1;
}

// ---- Small numbers --------------------------------------------------------------

std::int64_t MakeInt64(std::int32_t hi, std::uint32_t lo) {
  // hi goes through uint32 so that it is not sign-extended before the shift. hi -1 with lo 0 gives
  // 0xFFFFFFFF00000000, which is -4294967296.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) | lo);
}

int MinInt(int a, int b) { return std::min(a, b); }

// Each comparison yields 0 or 1, so the difference is -1, 0 or 1.
int SignOf(std::int64_t a) { return (a > 0) - (a < 0); }

// ---- Dates ----------------------------------------------------------------------

TDateTime TimeStampToDateTimeSafe(const TTimeStamp& ts) {
  // With no date part, the time field is milliseconds and dividing by MSecsPerDay gives a fraction
  // of a day: half a day of milliseconds gives 0.5.
  if (ts.Date == 0) return static_cast<TDateTime>(ts.Time) / MSecsPerDay;
  return TimeStampToDateTime(ts);
}

TDateTime StrToDateWithFormat(std::string_view s, std::string_view format) {
  // A private copy of the settings: the process settings are never touched,
  // so other threads and a failing parse cannot see the temporary format.
  TFormatSettings settings = FormatSettings();
  settings.ShortDateFormat = std::string(format);
  return StrToDate(s, settings);
}

std::string MonthNamesToNumbers(std::string_view s) { return MonthNamesToNumbers(s, FormatSettings()); }

std::string MonthNamesToNumbers(std::string_view s, const TFormatSettings& settings) {
  static constexpr std::array<std::string_view, 12> Months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  static constexpr std::array<std::string_view, 12> Numbers = {"01", "02", "03", "04", "05", "06",
                                                               "07", "08", "09", "10", "11", "12"};
  std::string result(s);
  // Dashes are replaced before the folding, so upper keeps the same offsets as result.
  std::replace(result.begin(), result.end(), '-', settings.DateSeparator);
  const std::string upper = AsciiUpper(result);
  // The months are tried in calendar order and only the first one found is replaced. upper is not
  // updated, and a replacement would shift later offsets, so the loop stops.
  for (std::size_t m = 0; m < Months.size(); ++m) {
    const std::size_t p = upper.find(Months[m]);
    if (p != std::string::npos) {
      result.replace(p, Months[m].size(), Numbers[m]);
      break;
    }
  }
  return result;
}

void NormalizeDateTimeText(std::string_view s, TDateTimeTextKind kind, std::string& result) {
  // result keeps whatever it held before.
  if (IsBlankText(s)) return;
  // Parsing works on a copy of the settings, so the process settings are
  // "restored" on every path by never being changed.
  TFormatSettings settings = FormatSettings();
  std::string text(s);
  // The notation is picked by the first separator present, tested in the order '.', '/', '-'. Dash
  // texts are rewritten into day.month.year with numeric months. Time texts skip this choice.
  if (kind != TDateTimeTextKind::Time) {
    if (Contains(text, '.')) {
      settings.ShortDateFormat = "dd.mm.yyyy";
      settings.DateSeparator = '.';
    } else if (Contains(text, '/')) {
      settings.ShortDateFormat = "mm/dd/yyyy";
      settings.DateSeparator = '/';
    } else if (Contains(text, '-')) {
      settings.ShortDateFormat = "dd.mm.yyyy";
      settings.DateSeparator = '.';
      text = MonthNamesToNumbers(text, settings);
    } else {
      result = AnsiUpperCase(s);
      return;
    }
  }
  // The same time settings apply to every kind, so a date-and-time text parses its time part with
  // ':'.
  settings.TimeSeparator = ':';
  settings.LongTimeFormat = "h:m:s";
  switch (kind) {
    case TDateTimeTextKind::DateTime:
      // Only the parsing uses the local settings. The output comes from the framework's
      // conversions without settings.
      result = DateTimeToStr(StrToDateTime(text, settings));
      break;
    case TDateTimeTextKind::Date:
      result = DateToStr(StrToDate(text, settings));
      break;
    case TDateTimeTextKind::Time:
      result = TimeToStr(StrToTime(text, settings));
      break;
  }
}

// ---- Components -----------------------------------------------------------------

std::string ComponentPath(const TComponent* component) {
  std::string path;
  for (const TComponent* c = component; c; c = c->Owner()) {
    if (c->Name().empty()) continue;
    // The walk goes from the component outward and puts each name in front, so owner "F" of "Q"
    // gives "F.Q". An unnamed level adds no empty segment, and null gives "".
    path = path.empty() ? c->Name() : c->Name() + "." + path;
  }
  return path;
}

bool IsLoadingOwner(const TComponent* component) {
  // Any level in csLoading state is enough, so a component counts as loading while any of its
  // owners loads.
  for (const TComponent* c = component; c; c = c->Owner())
    if (c->ComponentState().Contains(TComponentStateItem::csLoading)) return true;
  return false;
}

// ---- Random digits ----------------------------------------------------------------

std::string RandomDigits(int n) {
  // Each thread gets its own generator, seeded once from std::random_device on that thread's first
  // call.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> below(0, 0x7FFFFFFE);
  std::string digits;
  while (static_cast<int>(digits.size()) < n) digits += std::to_string(below(generator));
  if (n > 0) digits.resize(static_cast<std::size_t>(n));
  return digits;
}

// ---- Raw buffers ----------------------------------------------------------------

void* ReallocZeroedRaw(void* p, std::size_t oldSize, std::size_t newSize) {
  // A zero size frees the block and returns null, so a size of zero never reaches realloc.
  if (newSize == 0) {
    std::free(p);
    return nullptr;
  }
  // A null block has no bytes to keep, so the whole new block is zero-filled.
  if (!p) oldSize = 0;
  void* moved = std::realloc(p, newSize);
  // realloc leaves the old block allocated on failure, so the caller still owns p when this
  // throws.
  if (!moved) throw EOutOfMemory("Out of memory");
  // Only the grown tail is cleared; shrinking leaves nothing to fill.
  if (newSize > oldSize) std::memset(static_cast<char*>(moved) + oldSize, 0, newSize - oldSize);
  return moved;
}
