// A small JSON reader for test data: objects, arrays, strings (with every escape, \u as UTF-8), numbers,
// true, false and null. Self-contained, header only, no exceptions.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace json_lite {

// A Value starts as null and keeps that kind until the parser recognises something else, so a
// literal null needs no assignment.
enum class Kind { null, boolean, number, string, array, object };

// The field that belongs to kind carries the content; the others keep their defaults. A Value owns
// everything below it, so copying one copies the whole subtree.
struct Value {
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    // Kept in the order of the text, duplicate names included.
    std::vector<std::pair<std::string, Value>> members;

    // The member of that name, or nullptr (also when this is no object).
    const Value* get(const std::string& name) const {
        // A linear search, so the first of two equal names wins. Other kinds have an empty list
        // here and fall through to nullptr.
        for (const auto& m : members)
            if (m.first == name) return &m.second;
        return nullptr;
    }
    bool is_null() const { return kind == Kind::null; }
    // Truncates toward zero: 3.9 gives 3 and -3.9 gives -3. Kinds other than number give 0. The
    // number must fit in a long.
    long integer() const { return static_cast<long>(number); }
};

// Recursive descent over one shared position: value() picks a method by the first character, and
// array() and object() call value() again for their contents. Failure is passed straight up
// without rewinding, so a Parser serves for one parse, and nesting depth costs call stack.
class Parser {
  public:
    explicit Parser(const std::string& text) : s_(text) {}

    // False when the text is not one whole JSON value.
    bool parse(Value* out) {
        if (!value(out)) return false;
        // Blanks may follow the value, but anything else there, as in "[1] x", leaves the position
        // short of the end and fails the parse.
        blanks();
        return pos_ == s_.size();
    }

  private:
    void blanks() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Skips blanks even when the character then does not match; only a match is consumed. That
    // lets callers use it to test for an optional comma or closing bracket.
    bool take(char c) {
        blanks();
        if (pos_ >= s_.size() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool word(const char* w) {
        const std::string t(w);
        // compare() shortens the range at the end of the text, so a cut-off word such as "tru" is
        // merely unequal.
        if (s_.compare(pos_, t.size(), t) != 0) return false;
        pos_ += t.size();
        return true;
    }
    bool value(Value* v) {
        blanks();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') return object(v);
        if (c == '[') return array(v);
        if (c == '"') {
            v->kind = Kind::string;
            return string(&v->text);
        }
        if (word("true")) {
            v->kind = Kind::boolean;
            v->boolean = true;
            return true;
        }
        if (word("false")) {
            v->kind = Kind::boolean;
            return true;
        }
        if (word("null")) return true;
        return number(v);
    }
    bool number(Value* v) {
        const char* start = s_.c_str() + pos_;
        char* end = nullptr;
        v->number = std::strtod(start, &end);
        // Nothing converted means the token is of no known kind; this is where such input fails.
        if (end == start) return false;
        pos_ += static_cast<size_t>(end - start);
        v->kind = Kind::number;
        return true;
    }
    // Appends one code point in one to four bytes, six bits in each continuation byte: 0x20AC
    // becomes E2 82 AC.
    static void put_utf8(std::string* out, uint32_t cp) {
        if (cp < 0x80) {
            out->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out->push_back(static_cast<char>(0xC0 | cp >> 6));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | cp >> 12));
            out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | cp >> 18));
            out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    bool hex4(uint32_t* cp) {
        // Checked before the loop, which indexes without testing the end.
        if (pos_ + 4 > s_.size()) return false;
        *cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            const int d = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            *cp = *cp << 4 | static_cast<uint32_t>(d);
        }
        return true;
    }
    bool string(std::string* out) {
        if (!take('"')) return false;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            // Bytes outside escapes are copied as they are, so UTF-8 already in the text passes
            // through unchanged.
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (pos_ >= s_.size()) return false;
            const char e = s_[pos_++];
            switch (e) {
            case 'n':
                out->push_back('\n');
                break;
            case 'r':
                out->push_back('\r');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'b':
                out->push_back('\b');
                break;
            case 'f':
                out->push_back('\f');
                break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(&cp)) return false;
                // A surrogate pair makes one code point.
                if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
                    pos_ += 2;
                    uint32_t low = 0;
                    if (!hex4(&low)) return false;
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                put_utf8(out, cp);
                break;
            }
            default:
                out->push_back(e);
                break; // \" \\ \/
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    bool array(Value* v) {
        v->kind = Kind::array;
        // value() only looked at the bracket; it is consumed here.
        take('[');
        if (take(']')) return true;
        do {
            // The element is added first and filled in place. The pointer stays good because
            // nested calls grow the element's own lists, not this one. After a comma a value is
            // required, so "[1,]" fails.
            v->items.emplace_back();
            if (!value(&v->items.back())) return false;
        } while (take(','));
        return take(']');
    }
    bool object(Value* v) {
        v->kind = Kind::object;
        take('{');
        if (take('}')) return true;
        do {
            std::string name;
            blanks();
            if (!string(&name) || !take(':')) return false;
            v->members.emplace_back(std::move(name), Value{});
            if (!value(&v->members.back().second)) return false;
        } while (take(','));
        return take('}');
    }

    // A reference, not a copy: the text must outlive the Parser.
    const std::string& s_;
    size_t pos_ = 0;
};

// A text that stands for bytes, each character below 256 being the byte of that value (as a program's output
// is written into JSON); strings are parsed into UTF-8.
inline std::string bytes_of(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Joins the two bytes and steps over the second: C3 A9 becomes E9.
            out += static_cast<char>((c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// The value of a whole JSON text; null when the text is not JSON.
inline Value parse(const std::string& text) {
    Value v;
    // A fresh Value drops whatever was filled in before the failure. A text that is just null
    // gives the same result, so callers cannot tell the two apart.
    if (!Parser(text).parse(&v)) return Value{};
    return v;
}

// Reads and parses a whole file; null when it cannot be read or is not JSON.
inline Value parse_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Value{};
    std::stringstream text;
    // An empty file leaves an empty string, which parse() turns into null.
    text << in.rdbuf();
    return parse(text.str());
}

} // namespace json_lite
