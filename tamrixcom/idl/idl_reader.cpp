// The subset read here, and nothing more:
//
//   file       := { import "file" {, "file"} ; } attributes library Name { members } [;]
//   members    := { importlib ( "file" ) ; | attributes interface ... | attributes coclass ... }
//   interface  := interface Name : Base { { attributes HRESULT Name ( [param {, param}] ) ; } } ;
//   param      := attributes type [*] name          type: int long double BSTR __int64
//                                                          unsigned char
//   coclass    := coclass Name { [default] interface Name ; } ;
//   attributes := [ name [( argument )] {, name [( argument )]} ]
//
// with // and /* */ comments anywhere between the parts. Each place takes only the attributes
// listed where it is read; any other attribute, type or construct stops the reading.
#include "tamrixcom/idl/idl_reader.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace idl {
namespace {

// IUnknown's three methods and IDispatch's four come before an interface's own.
constexpr int kDispatchSlots = 7;

class Failure : public std::runtime_error {
 public:
  Failure(size_t at, const std::string& what) : std::runtime_error(what), at(at) {}
  size_t at;
};

struct Attribute {
  std::string name;
  std::optional<std::string> argument;
  bool quoted = false;
  size_t at = 0;
};

// The attributes of one item; each is taken once by the item that knows it, and any left over
// is an attribute the item cannot have.
class Attributes {
 public:
  Attributes(std::vector<Attribute> list, size_t at) : list_(std::move(list)), at_(at) {}

  bool Flag(std::string_view name) {
    std::optional<Attribute> a = Take(name);
    if (a && a->argument) throw Failure(a->at, "attribute " + a->name + " takes no argument");
    return a.has_value();
  }
  std::optional<Attribute> Argument(std::string_view name, bool quoted) {
    std::optional<Attribute> a = Take(name);
    if (a && (!a->argument || a->quoted != quoted)) {
      throw Failure(a->at, "attribute " + a->name + " needs " +
                               (quoted ? "a quoted text" : "an unquoted argument"));
    }
    return a;
  }
  Attribute Required(std::string_view name, bool quoted, std::string_view item) {
    std::optional<Attribute> a = Argument(name, quoted);
    if (!a) throw Failure(at_, std::string(item) + " needs the attribute " + std::string(name));
    return *a;
  }
  std::string Text(std::string_view name) {
    std::optional<Attribute> a = Argument(name, true);
    return a ? *a->argument : std::string();
  }
  void Done(std::string_view item) const {
    if (!list_.empty()) {
      throw Failure(list_.front().at,
                    "attribute " + list_.front().name + " is not read on " + std::string(item));
    }
  }

 private:
  std::optional<Attribute> Take(std::string_view name) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if (it->name == name) {
        Attribute a = *it;
        list_.erase(it);
        return a;
      }
    }
    return std::nullopt;
  }

  std::vector<Attribute> list_;
  size_t at_;
};

int32_t Number(const Attribute& a) {
  std::string_view text = *a.argument;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw Failure(a.at, "attribute " + a.name + " needs a number, not " + *a.argument);
  }
  return value;
}

std::string Uuid(const Attribute& a) {
  const std::string& text = *a.argument;
  std::string upper;
  static constexpr size_t kHyphens[] = {8, 13, 18, 23};
  bool ok = text.size() == 36;
  for (size_t i = 0; ok && i < text.size(); ++i) {
    const bool hyphen = i == kHyphens[0] || i == kHyphens[1] || i == kHyphens[2] || i == kHyphens[3];
    ok = hyphen ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
  if (!ok) throw Failure(a.at, "malformed uuid " + text);
  return upper;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Library File() {
    Library library;
    Skip();
    while (TryWord("import")) {
      do {
        QuotedText();
      } while (TryPunct(','));
      Punct(';');
    }
    Attributes attributes = AttributeList();
    Word("library");
    library.name = Name();
    library.uuid = Uuid(attributes.Required("uuid", false, "the library"));
    if (std::optional<Attribute> v = attributes.Argument("version", false)) {
      Version(*v, library);
    } else {
      throw Failure(pos_, "the library needs the attribute version");
    }
    if (std::optional<Attribute> lcid = attributes.Argument("lcid", false)) {
      library.lcid = static_cast<LCID>(Number(*lcid));
    }
    library.help = attributes.Text("helpstring");
    attributes.Done("the library");
    Punct('{');
    while (!TryPunct('}')) {
      if (TryWord("importlib")) {
        Punct('(');
        QuotedText();
        Punct(')');
        Punct(';');
        continue;
      }
      Attributes member = AttributeList();
      if (TryWord("interface")) {
        InterfaceBody(member, library);
      } else if (TryWord("coclass")) {
        CoclassBody(member, library);
      } else {
        throw Failure(pos_, "expected an interface or a coclass");
      }
    }
    TryPunct(';');
    if (pos_ != text_.size()) throw Failure(pos_, "text after the library");
    return library;
  }

  size_t LineAt(size_t at) const {
    size_t line = 1;
    for (size_t i = 0; i < at && i < text_.size(); ++i) line += text_[i] == '\n' ? 1 : 0;
    return line;
  }

 private:
  void InterfaceBody(Attributes& attributes, Library& library) {
    Interface itf;
    const size_t at = pos_;
    itf.name = Name();
    if (Find(library, itf.name) >= 0) throw Failure(at, "interface " + itf.name + " twice");
    if (!attributes.Flag("object")) throw Failure(at, "interface " + itf.name + " is not an object");
    itf.uuid = Uuid(attributes.Required("uuid", false, "an interface"));
    itf.typeFlags = 0;
    if (attributes.Flag("dual")) itf.typeFlags |= TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;
    if (attributes.Flag("oleautomation")) itf.typeFlags |= TYPEFLAG_FOLEAUTOMATION;
    itf.help = attributes.Text("helpstring");
    // How the proxy treats pointers: nothing of it reaches the type library.
    attributes.Argument("pointer_default", false);
    attributes.Done("an interface");
    Punct(':');
    const size_t baseAt = pos_;
    const std::string base = Name();
    int slot = kDispatchSlots;
    if (base == "IDispatch") {
      itf.base = -1;
    } else {
      itf.base = Find(library, base);
      if (itf.base < 0) {
        throw Failure(baseAt, "base " + base + " is neither IDispatch nor declared before");
      }
      for (int b = itf.base; b >= 0; b = library.interfaces[b].base) {
        slot += static_cast<int>(library.interfaces[b].methods.size());
      }
    }
    Punct('{');
    while (!TryPunct('}')) itf.methods.push_back(MethodDeclaration(slot++));
    Punct(';');
    library.interfaces.push_back(std::move(itf));
  }

  Method MethodDeclaration(int slot) {
    Method method;
    Attributes attributes = AttributeList();
    method.dispid = Number(attributes.Required("id", false, "a method"));
    method.help = attributes.Text("helpstring");
    attributes.Done("a method");
    method.slot = slot;
    Word("HRESULT");
    method.name = Name();
    Punct('(');
    if (!TryPunct(')')) {
      do {
        if (!method.params.empty() && (method.params.back().flags & PARAMFLAG_FRETVAL) != 0) {
          throw Failure(pos_, "a parameter after the retval of " + method.name);
        }
        method.params.push_back(ParameterDeclaration());
      } while (TryPunct(','));
      Punct(')');
    }
    Punct(';');
    return method;
  }

  Parameter ParameterDeclaration() {
    Parameter param;
    Attributes attributes = AttributeList();
    const bool in = attributes.Flag("in");
    const bool out = attributes.Flag("out");
    const bool retval = attributes.Flag("retval");
    attributes.Done("a parameter");
    const size_t at = pos_;
    if (!in && !out) throw Failure(at, "a parameter needs [in] or [out]");
    if (retval && (in || !out)) throw Failure(at, "retval belongs to an [out] parameter only");
    param.flags = static_cast<USHORT>((in ? PARAMFLAG_FIN : 0) | (out ? PARAMFLAG_FOUT : 0) |
                                      (retval ? PARAMFLAG_FRETVAL : 0));
    const std::string type = Name();
    if (type == "unsigned") {
      Word("char");
      param.vt = VT_UI1;
    } else if (type == "int") {
      param.vt = VT_INT;
    } else if (type == "long") {
      param.vt = VT_I4;
    } else if (type == "double") {
      param.vt = VT_R8;
    } else if (type == "BSTR") {
      param.vt = VT_BSTR;
    } else if (type == "__int64") {
      param.vt = VT_I8;
    } else {
      throw Failure(at, "type " + type + " is not read here");
    }
    const bool pointer = TryPunct('*');
    if (pointer != out) {
      throw Failure(at, out ? "an [out] parameter is a pointer" : "an [in] parameter is a value");
    }
    param.name = Name();
    return param;
  }

  void CoclassBody(Attributes& attributes, Library& library) {
    Coclass coclass;
    coclass.name = Name();
    coclass.uuid = Uuid(attributes.Required("uuid", false, "a coclass"));
    coclass.help = attributes.Text("helpstring");
    attributes.Done("a coclass");
    coclass.typeFlags = TYPEFLAG_FCANCREATE;
    Punct('{');
    Attributes member = AttributeList();
    const size_t at = pos_;
    // The class table records its default interface only, so that is all a class may list.
    if (!member.Flag("default")) throw Failure(at, "a coclass lists its [default] interface");
    member.Done("a coclass's interface");
    Word("interface");
    const std::string name = Name();
    coclass.defaultInterface = Find(library, name);
    if (coclass.defaultInterface < 0) throw Failure(at, "interface " + name + " is not declared");
    Punct(';');
    Punct('}');
    Punct(';');
    library.coclasses.push_back(std::move(coclass));
  }

  void Version(const Attribute& a, Library& library) {
    const std::string& text = *a.argument;
    const size_t dot = text.find('.');
    if (dot == std::string::npos) throw Failure(a.at, "version needs major.minor, not " + text);
    const char* begin = text.data();
    const char* end = begin + text.size();
    unsigned major = 0, minor = 0;
    auto m = std::from_chars(begin, begin + dot, major);
    auto n = std::from_chars(begin + dot + 1, end, minor);
    if (m.ec != std::errc() || m.ptr != begin + dot || n.ec != std::errc() || n.ptr != end ||
        major > 0xFFFF || minor > 0xFFFF) {
      throw Failure(a.at, "version needs major.minor, not " + text);
    }
    library.major = static_cast<WORD>(major);
    library.minor = static_cast<WORD>(minor);
  }

  static int Find(const Library& library, const std::string& name) {
    for (size_t i = 0; i < library.interfaces.size(); ++i) {
      if (library.interfaces[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  // An attribute list, which every item here starts with; an item without one has none.
  Attributes AttributeList() {
    const size_t at = pos_;
    std::vector<Attribute> list;
    if (!TryPunct('[')) return Attributes(std::move(list), at);
    do {
      Attribute a;
      a.at = pos_;
      a.name = Name();
      for (const Attribute& seen : list) {
        if (seen.name == a.name) throw Failure(a.at, "attribute " + a.name + " twice");
      }
      if (TryPunct('(')) {
        if (Peek() == '"') {
          a.argument = QuotedText();
          a.quoted = true;
        } else {
          a.argument = Bare();
        }
        Punct(')');
      }
      list.push_back(std::move(a));
    } while (TryPunct(','));
    Punct(']');
    return Attributes(std::move(list), at);
  }

  // ---- Characters ----

  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void Skip() {
    for (;;) {
      while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])) != 0) {
        ++pos_;
      }
      if (text_.substr(pos_, 2) == "//") {
        const size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end;
      } else if (text_.substr(pos_, 2) == "/*") {
        const size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) throw Failure(pos_, "unterminated comment");
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  static bool NameCharacter(char c, bool first) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' ||
           (!first && std::isdigit(static_cast<unsigned char>(c)) != 0);
  }

  std::string Name() {
    const size_t start = pos_;
    while (pos_ < text_.size() && NameCharacter(text_[pos_], pos_ == start)) ++pos_;
    if (pos_ == start) throw Failure(start, "expected a name");
    std::string name(text_.substr(start, pos_ - start));
    Skip();
    return name;
  }

  // An unquoted attribute argument: a number, a version, a uuid or a name.
  std::string Bare() {
    const size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) != 0 ||
                                   text_[pos_] == '-' || text_[pos_] == '.' || text_[pos_] == '_')) {
      ++pos_;
    }
    if (pos_ == start) throw Failure(start, "expected an argument");
    std::string bare(text_.substr(start, pos_ - start));
    Skip();
    return bare;
  }

  // A quoted text on one line, without escapes: the server's texts need none.
  std::string QuotedText() {
    const size_t start = pos_;
    if (Peek() != '"') throw Failure(start, "expected a quoted text");
    const size_t end = text_.find_first_of("\"\\\n", pos_ + 1);
    if (end == std::string_view::npos || text_[end] != '"') {
      throw Failure(start, "a quoted text ends on its line, without escapes");
    }
    std::string quoted(text_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    Skip();
    return quoted;
  }

  bool TryWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word ||
        (pos_ + word.size() < text_.size() && NameCharacter(text_[pos_ + word.size()], false))) {
      return false;
    }
    pos_ += word.size();
    Skip();
    return true;
  }

  void Word(std::string_view word) {
    if (!TryWord(word)) throw Failure(pos_, "expected " + std::string(word));
  }

  bool TryPunct(char c) {
    if (Peek() != c) return false;
    ++pos_;
    Skip();
    return true;
  }

  void Punct(char c) {
    if (!TryPunct(c)) throw Failure(pos_, std::string("expected '") + c + "'");
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

ReadResult Read(std::string_view text) {
  ReadResult result;
  Reader reader(text);
  try {
    result.library = reader.File();
  } catch (const Failure& failure) {
    result.library = Library();
    result.error = "line " + std::to_string(reader.LineAt(failure.at)) + ": " + failure.what();
  }
  return result;
}

}  // namespace idl
