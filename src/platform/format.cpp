/*
 * Renders FmtValue trees as printf-style text. FormatValues copies literal runs, hands each '%' to
 * ParseDirective, pairs the directive with the next argument and passes both to Render, which
 * picks a text form by the value's kind and the verb. Render recurses into list, map and record
 * elements with a depth counter, so a referenced record gets its '&' only at the top, and it
 * switches to GoSyntax for elements under %#v. Numbers go through IntText and FloatText, texts
 * through StringText and Quote, and most branches end in Pad. A value its verb cannot print, a
 * missing argument or a leftover one becomes a "%!..." marker in the output instead of an error.
 */
#include "platform/format.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace norvik::platform {

// An empty type marks a bare nil, which %T, %#v and the mistake markers print as "<nil>".
FmtValue FmtValue::Nil(std::string type) {
  FmtValue v;
  v.kind = Kind::Nil;
  v.type = std::move(type);
  v.isNil = true;
  return v;
}
FmtValue FmtValue::Str(std::string s, std::string type) {
  FmtValue v;
  v.kind = Kind::String;
  v.text = std::move(s);
  v.type = std::move(type);
  return v;
}
FmtValue FmtValue::Int(std::int64_t i, std::string type) {
  FmtValue v;
  v.kind = Kind::Int;
  v.i = i;
  v.type = std::move(type);
  return v;
}
FmtValue FmtValue::Uint(std::uint64_t u, std::string type) {
  FmtValue v;
  v.kind = Kind::Uint;
  v.u = u;
  v.type = std::move(type);
  return v;
}
FmtValue FmtValue::Float(double f, std::string type) {
  FmtValue v;
  v.kind = Kind::Float;
  v.f = f;
  v.type = std::move(type);
  return v;
}
FmtValue FmtValue::Bool(bool b) {
  FmtValue v;
  v.kind = Kind::Bool;
  v.b = b;
  v.type = "bool";
  return v;
}
// isNil stays false here; the optional traits set it afterwards for an absent list, which %#v then
// prints as "[]T(nil)".
FmtValue FmtValue::List(std::string type, std::vector<FmtValue> elems) {
  FmtValue v;
  v.kind = Kind::List;
  v.type = std::move(type);
  v.elems = std::move(elems);
  return v;
}
// keys and elems pair up by index; Render and SortedKeyOrder read keys[i] with elems[i], so both
// must have the same length.
FmtValue FmtValue::Map(std::string type, std::vector<FmtValue> keys, std::vector<FmtValue> elems) {
  FmtValue v;
  v.kind = Kind::Map;
  v.type = std::move(type);
  v.keys = std::move(keys);
  v.elems = std::move(elems);
  return v;
}
FmtValue FmtValue::Record(std::string type, std::vector<std::string> names,
                          std::vector<FmtValue> elems) {
  FmtValue v;
  v.kind = Kind::Record;
  v.type = std::move(type);
  v.fieldNames = std::move(names);
  v.elems = std::move(elems);
  return v;
}
// The function gets the whole directive, and Render returns its text as is, with no padding
// applied.
FmtValue FmtValue::Custom(std::string type, std::function<std::string(const FmtDirective&)> fn) {
  FmtValue v;
  v.kind = Kind::Custom;
  v.type = std::move(type);
  v.custom = std::move(fn);
  return v;
}

namespace {

// Number of code points, for padding and precision.
std::size_t RuneCount(std::string_view s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "héllo" (6 bytes) counts
  // 5; a stray invalid byte counts as one.
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Width counts code points. '-' pads on the right with spaces; '0' inserts zeros, after a leading
// sign only when `numeric` ("-42" at width 6 gives "-00042"), otherwise at the front ("%05s" of
// "ab" gives "000ab"); else spaces go on the left.
std::string Pad(std::string s, const FmtDirective& d, bool numeric = false) {
  if (d.width < 0) return s;
  std::size_t len = RuneCount(s);
  if (len >= static_cast<std::size_t>(d.width)) return s;
  std::size_t fill = static_cast<std::size_t>(d.width) - len;
  if (d.minus) return s + std::string(fill, ' ');
  if (d.zero) {
    // Zeros go after a sign.
    std::size_t at = 0;
    if (numeric && !s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == ' ')) at = 1;
    s.insert(at, std::string(fill, '0'));
    return s;
  }
  return std::string(fill, ' ') + s;
}

// ASCII controls and DEL are escaped; above ASCII, utf8proc's general category decides: control,
// format, surrogate, private-use, unassigned and line/paragraph separators are escaped, and of the
// space separators only U+0020 passes, so U+00A0 is escaped.
bool IsPrintableRune(std::int32_t r) {
  if (r < 0x20 || r == 0x7f) return false;
  if (r < 0x7f) return true;
  auto cat = utf8proc_category(r);
  switch (cat) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return false;
    case UTF8PROC_CATEGORY_ZS:
      return r == 0x20;
    default:
      return true;
  }
}

void AppendHexEscape(std::string& out, char kind, std::uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('\\');
  out.push_back(kind);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kHex[(v >> shift) & 0xF]);
}

void AppendQuotedRune(std::string& out, std::int32_t r, char quote, std::string_view raw) {
  if (r == quote || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (IsPrintableRune(r)) {
    out.append(raw);
    return;
  }
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < 0x80) {
    AppendHexEscape(out, 'x', static_cast<std::uint32_t>(r), 2);
  } else if (r < 0x10000) {
    AppendHexEscape(out, 'u', static_cast<std::uint32_t>(r), 4);
  } else {
    AppendHexEscape(out, 'U', static_cast<std::uint32_t>(r), 8);
  }
}

std::string QuoteRune(std::int64_t r) {
  std::string out = "'";
  // Negative, beyond U+10FFFF or a surrogate becomes U+FFFD before encoding, so -1 prints as the
  // quoted replacement character.
  if (r < 0 || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = 0xFFFD;
  std::array<utf8proc_uint8_t, 4> buf{};
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf.data());
  AppendQuotedRune(out, static_cast<std::int32_t>(r), '\'',
                   std::string_view(reinterpret_cast<const char*>(buf.data()), n));
  out += "'";
  return out;
}

// Two digits per byte, high nibble first: "Hi" gives "4869".
std::string Hex(std::string_view bytes, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  return out;
}

// Sign and magnitude come in apart, so INT64_MIN's magnitude still fits. Precision pads the digits
// with zeros, and precision 0 of zero prints no digits; '#' adds 0x/0X for hex and one leading 0
// for octal. Examples: -5 under "%+06d" gives "-00005", 255 under "%#x" gives "0xff", 7 under
// "%5.3d" gives "  007".
std::string IntText(std::uint64_t magnitude, bool negative, const FmtDirective& d) {
  int base = 10;
  bool upper = false;
  switch (d.verb) {
    case 'x':
      base = 16;
      break;
    case 'X':
      base = 16;
      upper = true;
      break;
    case 'o':
      base = 8;
      break;
    case 'b':
      base = 2;
      break;
    default:
      break;
  }
  // 72 bytes hold the 64 binary digits of the largest magnitude.
  std::array<char, 72> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, base);
  (void)ec;
  std::string digits(buf.data(), end);
  if (upper) std::transform(digits.begin(), digits.end(), digits.begin(), ::toupper);
  if (d.precision >= 0 && static_cast<int>(digits.size()) < d.precision) {
    digits.insert(0, static_cast<std::size_t>(d.precision) - digits.size(), '0');
  }
  if (d.precision == 0 && magnitude == 0) digits.clear();
  if (d.sharp) {
    if (base == 16) digits.insert(0, upper ? "0X" : "0x");
    if (base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
  }
  std::string sign;
  if (negative) {
    sign = "-";
  } else if (d.plus) {
    sign = "+";
  } else if (d.space) {
    sign = " ";
  }
  FmtDirective pad = d;
  // With a precision the width fills with spaces, not zeros.
  if (d.precision >= 0) pad.zero = false;
  return Pad(sign + digits, pad, true);
}

// The digits of a double in its shortest round-trip form and the decimal
// exponent of its first digit.
struct ShortestDigits {
  std::string digits;  // no leading zeros, no dot, at least one digit
  int exp10 = 0;       // value = 0.d1d2... x 10^(exp10 + 1)
};

// Scientific to_chars without a precision gives the shortest form that reads back: 1234.5 becomes
// "1.2345e+03", so digits "12345", exponent 3. Only ShortestG calls this, with a positive finite
// value, so the mantissa has no sign.
ShortestDigits Shortest(double v) {
  std::array<char, 64> buf{};
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
  (void)ec;
  std::string_view s(buf.data(), static_cast<std::size_t>(end - buf.data()));
  ShortestDigits out;
  auto e = s.find('e');
  std::string_view mant = s.substr(0, e);
  for (char c : mant) {
    if (c >= '0' && c <= '9') out.digits.push_back(c);
  }
  int exp = 0;
  // The '+' is skipped because from_chars takes a leading '-' but not '+'.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  out.exp10 = exp;
  return out;
}

// At least two exponent digits: 5 gives "e+05", -12 gives "e-12", 123 gives "e+123".
std::string ExponentSuffix(int exp) {
  std::string out = exp < 0 ? "e-" : "e+";
  int a = exp < 0 ? -exp : exp;
  if (a < 10) out.push_back('0');
  out += std::to_string(a);
  return out;
}

// signbit keeps the sign of negative zero, which prints "-0".
std::string ShortestG(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  std::string out = neg ? "-" : "";
  if (a == 0) return out + "0";
  ShortestDigits sd = Shortest(a);
  int exp = sd.exp10;
  // Below 1e-4 or from 1e6 on: 1e6 has digits "1", exponent 6, and prints "1e+06"; 1.5e-5 prints
  // "1.5e-05".
  if (exp < -4 || exp >= 6) {
    out.push_back(sd.digits[0]);
    if (sd.digits.size() > 1) {
      out.push_back('.');
      out.append(sd.digits, 1);
    }
    return out + ExponentSuffix(exp);
  }
  // 0.00123 has exponent -3: "0." plus two zeros plus "123".
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += sd.digits;
    return out;
  }
  // 12.5 has digits "125", exponent 1, so two integer digits give "12.5"; 1200 has digits "12",
  // exponent 3, padded to "1200".
  std::size_t intDigits = static_cast<std::size_t>(exp) + 1;
  if (sd.digits.size() <= intDigits) {
    out += sd.digits;
    out.append(intDigits - sd.digits.size(), '0');
  } else {
    out.append(sd.digits, 0, intDigits);
    out.push_back('.');
    out.append(sd.digits, intDigits);
  }
  return out;
}

// %e with a fixed precision, Go style exponent (at least two digits).
std::string FixedE(double v, int prec, bool upper) {
  std::array<char, 512> buf{};
  std::snprintf(buf.data(), buf.size(), upper ? "%.*E" : "%.*e", prec, v);
  return buf.data();
}

// NaN and infinities ignore '0' and '+', padding with spaces. Without a precision, %v and %g use
// the shortest form; %e and %f default to 6 digits, and %F prints as %f.
std::string FloatText(double v, const FmtDirective& d) {
  std::string body;
  if (std::isnan(v) || std::isinf(v)) {
    body = std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf");
    FmtDirective pad = d;
    pad.zero = false;
    return Pad(body, pad);
  }
  switch (d.verb) {
    case 'v':
    case 'g':
    case 'G':
      if (d.precision < 0) {
        body = ShortestG(v);
      } else {
        std::array<char, 512> buf{};
        std::snprintf(buf.data(), buf.size(), d.verb == 'G' ? "%.*G" : "%.*g", d.precision, v);
        body = buf.data();
      }
      break;
    case 'e':
    case 'E':
      body = FixedE(v, d.precision < 0 ? 6 : d.precision, d.verb == 'E');
      break;
    case 'f':
    case 'F': {
      std::array<char, 512> buf{};
      std::snprintf(buf.data(), buf.size(), "%.*f", d.precision < 0 ? 6 : d.precision, v);
      body = buf.data();
      break;
    }
    default:
      break;
  }
  // A negative number keeps its own '-'. '+' is skipped under %v, where it asks for record field
  // names, so %+v of 1.5 prints "1.5"; ' ' still adds a space.
  if (!body.empty() && body[0] != '-') {
    if (d.plus && d.verb != 'v') {
      body.insert(0, "+");
    } else if (d.space) {
      body.insert(0, " ");
    }
  }
  return Pad(body, d, true);
}

// BadVerb reaches Render through TypedText and Render calls BadVerb, so both are declared ahead.
std::string BadVerb(const FmtValue& v, const FmtDirective& d);

std::string Render(const FmtValue& v, const FmtDirective& d, int depth);

// Precision cuts by code points: "%.2s" of "héllo" gives "hé". The loop stops at the lead byte of
// the code point past the limit, so a multi-byte character is never split. An unknown verb gives
// empty text; callers check IsStringVerb first.
std::string StringText(const std::string& s, const FmtDirective& d) {
  switch (d.verb) {
    case 'v':
    case 's': {
      if (d.verb == 'v' && d.sharp) return Pad(Quote(s), d);
      std::string t = s;
      if (d.precision >= 0) {
        std::size_t runes = 0;
        std::size_t i = 0;
        for (; i < t.size(); ++i) {
          if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            if (runes == static_cast<std::size_t>(d.precision)) break;
            ++runes;
          }
        }
        t.resize(i);
      }
      return Pad(t, d);
    }
    case 'q':
      return Pad(Quote(s), d);
    case 'x':
    case 'X':
      return Pad(Hex(s, d.verb == 'X'), d);
    default:
      return {};
  }
}

bool IsStringVerb(char verb) {
  return verb == 'v' || verb == 's' || verb == 'q' || verb == 'x' || verb == 'X';
}

// 'c' and 'q' let an integer print as a character; a verb outside a kind's set yields a
// "%!verb(type=value)" marker.
bool IsIntVerb(char verb) {
  return verb == 'v' || verb == 'd' || verb == 'x' || verb == 'X' || verb == 'o' || verb == 'b' ||
         verb == 'c' || verb == 'q';
}

bool IsFloatVerb(char verb) {
  return verb == 'v' || verb == 'f' || verb == 'F' || verb == 'e' || verb == 'E' || verb == 'g' ||
         verb == 'G';
}

// The order in which a map's entries print: numeric keys by value, texts by
// their bytes.
std::vector<std::size_t> SortedKeyOrder(const FmtValue& m) {
  std::vector<std::size_t> order(m.keys.size());
  std::iota(order.begin(), order.end(), 0);
  // Keys of the same numeric or bool kind compare by value (false before true); any other pair
  // compares by %v text, so text keys "10" and "9" order "10" first, and mixed Int and Uint keys
  // compare as text. The stable sort keeps input order for equal keys.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const FmtValue& x = m.keys[a];
    const FmtValue& y = m.keys[b];
    if (x.kind == FmtValue::Kind::Int && y.kind == FmtValue::Kind::Int) return x.i < y.i;
    if (x.kind == FmtValue::Kind::Uint && y.kind == FmtValue::Kind::Uint) return x.u < y.u;
    if (x.kind == FmtValue::Kind::Float && y.kind == FmtValue::Kind::Float) return x.f < y.f;
    if (x.kind == FmtValue::Kind::Bool && y.kind == FmtValue::Kind::Bool) return !x.b && y.b;
    return FormatValue(x, FmtDirective{}) < FormatValue(y, FmtDirective{});
  });
  return order;
}

// Under %#v an element of a generic container shows its dynamic type, and a
// record nested in another shows its own type name.
std::string GoSyntax(const FmtValue& v, int depth) {
  // A fresh directive, so the outer width, precision and flags do not reach the elements.
  FmtDirective d;
  d.verb = 'v';
  d.sharp = true;
  return Render(v, d, depth);
}

std::string RecordTypeForSyntax(const FmtValue& v) {
  std::string t = v.type;
  // A record reached through a reference has a "*pkg.T" type; Render supplies the '&' instead,
  // giving "&pkg.T{...}".
  if (!t.empty() && t[0] == '*') t.erase(0, 1);
  return t;
}

std::string Render(const FmtValue& v, const FmtDirective& d, int depth) {
  const bool sharpV = d.verb == 'v' && d.sharp;
  const bool plusV = d.verb == 'v' && d.plus;

  // %T comes first, so it works for every kind, Custom included, and pads the type text like %s.
  if (d.verb == 'T') {
    FmtDirective s = d;
    s.verb = 's';
    return StringText(v.kind == FmtValue::Kind::Nil && v.type.empty() ? "<nil>" : v.type, s);
  }
  // A Custom value decides its text for every verb except %T.
  if (v.kind == FmtValue::Kind::Custom) return v.custom ? v.custom(d) : std::string();
  // A stringer replaces the value under the string verbs, so %x of a record with a stringer hexes
  // that text; %#v still shows the structure.
  if (v.stringer && !sharpV && IsStringVerb(d.verb)) {
    FmtDirective s = d;
    if (s.verb == 'v') s.verb = 's';
    return StringText(*v.stringer, s);
  }

  switch (v.kind) {
    case FmtValue::Kind::Nil:
      // "(*pkg.T)(nil)" for a pointer type, "T(nil)" otherwise. Other verbs than %v give markers:
      // %d of a bare nil is "%!d(<nil>)".
      if (sharpV) {
        if (v.type.empty()) return "<nil>";
        if (v.type[0] == '*') return "(" + v.type + ")(nil)";
        return v.type + "(nil)";
      }
      if (d.verb == 'v') return Pad("<nil>", d);
      return BadVerb(v, d);

    case FmtValue::Kind::String:
      // %#v of a text is quoted and not padded.
      if (sharpV) return Quote(v.text);
      if (!IsStringVerb(d.verb)) return BadVerb(v, d);
      return StringText(v.text, d);

    case FmtValue::Kind::Int:
    case FmtValue::Kind::Uint: {
      // Unsigned subtraction gives |i| even for INT64_MIN, where a signed negation would overflow.
      bool neg = v.kind == FmtValue::Kind::Int && v.i < 0;
      std::uint64_t mag =
          v.kind == FmtValue::Kind::Uint
              ? v.u
              : (neg ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v.i)
                     : static_cast<std::uint64_t>(v.i));
      // %#v of an integer is its plain decimal, ignoring width and flags.
      if (sharpV) {
        FmtDirective plain;
        return IntText(mag, neg, plain);
      }
      if (!IsIntVerb(d.verb)) return BadVerb(v, d);
      if (d.verb == 'c') {
        std::array<utf8proc_uint8_t, 4> buf{};
        auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(v.i), buf.data());
        return Pad(std::string(reinterpret_cast<const char*>(buf.data()), n), d);
      }
      // %q gives a single-quoted character: 10 gives '\n'.
      if (d.verb == 'q')
        return Pad(QuoteRune(v.kind == FmtValue::Kind::Int ? v.i : static_cast<std::int64_t>(v.u)),
                   d);
      FmtDirective n = d;
      // Under %v, '+' asks for field names, not a sign, so %+v of 5 prints "5".
      if (d.verb == 'v') {
        n.plus = false;
        n.sharp = false;
      }
      return IntText(mag, neg, n);
    }

    case FmtValue::Kind::Float:
      // The shortest form, unpadded.
      if (sharpV) return ShortestG(v.f);
      if (!IsFloatVerb(d.verb)) return BadVerb(v, d);
      return FloatText(v.f, d);

    case FmtValue::Kind::Bool:
      if (d.verb != 'v' && d.verb != 't') return BadVerb(v, d);
      return Pad(v.b ? "true" : "false", d);

    case FmtValue::Kind::List: {
      // %#v gives "[]string{"a", "b"}": elements are rendered again by GoSyntax, so texts are
      // quoted. Plain verbs give "[a b]" with each element under the same directive, so "%3d" pads
      // each number; an absent list prints "[]".
      if (sharpV) {
        if (v.isNil) return v.type + "(nil)";
        std::string out = v.type + "{";
        for (std::size_t i = 0; i < v.elems.size(); ++i) {
          if (i) out += ", ";
          out += GoSyntax(v.elems[i], depth + 1);
        }
        return out + "}";
      }
      std::string out = "[";
      for (std::size_t i = 0; i < v.elems.size(); ++i) {
        if (i) out += " ";
        out += Render(v.elems[i], d, depth + 1);
      }
      return out + "]";
    }

    case FmtValue::Kind::Map: {
      // Both branches print in sorted key order: "map[a:1 b:2]" or, under %#v,
      // "map[string]int{"a":1, "b":2}".
      auto order = SortedKeyOrder(v);
      if (sharpV) {
        if (v.isNil) return v.type + "(nil)";
        std::string out = v.type + "{";
        bool first = true;
        for (auto i : order) {
          if (!first) out += ", ";
          first = false;
          out += GoSyntax(v.keys[i], depth + 1) + ":" + GoSyntax(v.elems[i], depth + 1);
        }
        return out + "}";
      }
      std::string out = "map[";
      bool first = true;
      for (auto i : order) {
        if (!first) out += " ";
        first = false;
        out += Render(v.keys[i], d, depth + 1) + ":" + Render(v.elems[i], d, depth + 1);
      }
      return out + "]";
    }

    case FmtValue::Kind::Record: {
      if (sharpV) {
        // Only a top-level reference gets '&'; a nested record prints "pkg.T{...}". fieldNames is
        // read at each element's index.
        std::string out = (v.isRef && depth == 0) ? "&" : "";
        out += RecordTypeForSyntax(v) + "{";
        for (std::size_t i = 0; i < v.elems.size(); ++i) {
          if (i) out += ", ";
          out += v.fieldNames[i] + ":" + GoSyntax(v.elems[i], depth + 1);
        }
        return out + "}";
      }
      // %v gives "{x 1}"; %+v gives "{Name:x N:1}".
      std::string out = (v.isRef && depth == 0) ? "&{" : "{";
      for (std::size_t i = 0; i < v.elems.size(); ++i) {
        if (i) out += " ";
        if (plusV) out += v.fieldNames[i] + ":";
        out += Render(v.elems[i], d, depth + 1);
      }
      return out + "}";
    }

    // Custom values returned before the switch; this case only keeps the switch complete.
    case FmtValue::Kind::Custom:
      break;
  }
  return {};
}

// "type=value" of a value its directive cannot print, or "<nil>" for an
// untyped nil.
std::string TypedText(const FmtValue& v) {
  // The value renders under plain %v at depth 0: Int 5 of type "int" gives "int=5", and a
  // referenced record shows its "&{...}".
  if (v.kind == FmtValue::Kind::Nil && v.type.empty()) return "<nil>";
  return v.type + "=" + Render(v, FmtDirective{}, 0);
}

std::string BadVerb(const FmtValue& v, const FmtDirective& d) {
  // %d of the text "hi" gives "%!d(string=hi)".
  return "%!" + std::string(1, d.verb) + "(" + TypedText(v) + ")";
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t r = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &r);
    // A byte that starts no valid UTF-8 sequence is written as \xNN and skipped alone, so the
    // bytes a, 0xFF, b quote as "a\xffb".
    if (n <= 0) {
      AppendHexEscape(out, 'x', static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    AppendQuotedRune(out, r, '"', s.substr(i, static_cast<std::size_t>(n)));
    i += static_cast<std::size_t>(n);
  }
  return out + "\"";
}

std::string FormatFloatShortest(double v) { return ShortestG(v); }

std::string FormatValue(const FmtValue& value, const FmtDirective& dir) {
  return Render(value, dir, 0);
}

// Flags may repeat in any order. '-' clears '0', and a '0' after '-' stays off, so "%-05d" pads on
// the right with spaces. A '.' with no digits means precision 0.
std::optional<ParsedDirective> ParseDirective(std::string_view format, std::size_t start) {
  ParsedDirective out;
  FmtDirective& d = out.directive;
  const std::size_t n = format.size();
  std::size_t i = start + 1;
  for (; i < n; ++i) {
    char f = format[i];
    if (f == '+') {
      d.plus = true;
    } else if (f == '-') {
      d.minus = true;
      d.zero = false;
    } else if (f == '#') {
      d.sharp = true;
    } else if (f == ' ') {
      d.space = true;
    } else if (f == '0') {
      d.zero = !d.minus;
    } else {
      break;
    }
  }
  auto readNumber = [&](int& into) {
    bool any = false;
    int value = 0;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      // A long digit run is still consumed, but the value stops growing once it reaches 1000000,
      // so it stays inside int.
      if (value < 1000000) value = value * 10 + (format[i] - '0');
      ++i;
      any = true;
    }
    if (any) into = value;
  };
  readNumber(d.width);
  if (i < n && format[i] == '.') {
    ++i;
    d.precision = 0;
    readNumber(d.precision);
  }
  // A '%' that ends the text, even after flags or width, gives nothing, and FormatValues writes
  // "%!(NOVERB)".
  if (i >= n) return std::nullopt;
  // A verb is one code point.
  std::size_t verbLen = 1;
  // The lead byte gives the UTF-8 length; ASCII and stray continuation bytes count as one, and the
  // length is clipped at the end of the text. A multi-byte verb gets '?' as its letter and is
  // marked as a mistake with its full text.
  unsigned char lead = static_cast<unsigned char>(format[i]);
  if (lead >= 0xF0) {
    verbLen = 4;
  } else if (lead >= 0xE0) {
    verbLen = 3;
  } else if (lead >= 0xC0) {
    verbLen = 2;
  }
  verbLen = std::min(verbLen, n - i);
  out.verbText = format.substr(i, verbLen);
  // Counted from the '%', so "%-5.2f" has length 6 and the caller skips it whole.
  out.length = i + verbLen - start;
  d.verb = verbLen == 1 ? out.verbText[0] : '?';
  return out;
}

std::string MistakeMarker(std::string_view verbText, const FmtValue& arg) {
  std::string out = "%!";
  // The verb as written, not FmtDirective::verb, so a multi-byte verb prints whole.
  out += verbText;
  out += "(" + TypedText(arg) + ")";
  return out;
}

std::string FormatValues(std::string_view format, const std::vector<FmtValue>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t argIndex = 0;
  std::size_t i = 0;
  const std::size_t n = format.size();
  while (i < n) {
    if (format[i] != '%') {
      // A literal run is copied in one append up to the next '%'.
      std::size_t next = format.find('%', i);
      if (next == std::string_view::npos) next = n;
      out.append(format.substr(i, next - i));
      i = next;
      continue;
    }
    auto parsed = ParseDirective(format, i);
    if (!parsed) {
      out += "%!(NOVERB)";
      // The loop ends, but leftover arguments are still reported below.
      break;
    }
    i += parsed->length;
    const std::string_view verbText = parsed->verbText;
    // "%%" (flags included, as "%5%") prints one '%' and takes no argument.
    if (verbText == "%") {
      out.push_back('%');
      continue;
    }
    if (argIndex >= args.size()) {
      out += "%!";
      out += verbText;
      out += "(MISSING)";
      continue;
    }
    const FmtValue& arg = args[argIndex++];
    const char verb = parsed->directive.verb;
    // The verb must be one ASCII letter; "%!" with an argument 1 gives "%!!(int=1)" and uses up
    // that argument.
    if (verbText.size() != 1 || !((verb >= 'a' && verb <= 'z') || (verb >= 'A' && verb <= 'Z'))) {
      out += MistakeMarker(verbText, arg);
      continue;
    }
    // Each argument renders at depth 0, so a referenced record gets its '&'.
    out += Render(arg, parsed->directive, 0);
  }
  // Arguments no directive used: "%!(EXTRA int=1, string=x)".
  if (argIndex < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t k = argIndex; k < args.size(); ++k) {
      if (k > argIndex) out += ", ";
      out += TypedText(args[k]);
    }
    out += ")";
  }
  return out;
}

}  // namespace norvik::platform
