// Story scripts: hash, lexer, compiler to flat programs, the loop that runs them, the script
// tables and the forwarding of script methods.
//
// Sections: 1. hash and method table  2. lexer  3. compiler  4. running a program
// 5. ArticyScriptFragments
#include "dialogue/Script.h"

#include "dialogue/Log.h"
#include "dialogue/internal/FlatIndex.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace dialogue {

// ---------------------------------------------------------------------------------------------
// 1. Hash and method table

std::int32_t ScriptHash(std::string_view text) {
    // This is 32-bit FNV-1a: XOR each byte in, then multiply, with unsigned arithmetic so that
    // overflow wraps. Empty text leaves the start value, which comes out as -2128831035 after the
    // signed cast.
    std::uint32_t h = 2166136261u;
    // The bytes are read as unsigned char because a signed char above 127 would sign-extend and
    // flip the upper 24 bits of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// The position in this table is the method's index: the compiler stores it in Code::Call and
// Dispatch switches on it. The number is the argument count the compiler enforces. Adding,
// removing or moving an entry means changing the array size, the cases in Dispatch and the
// forwarding lines to match.
const std::array<ScriptMethodInfo, 18> kScriptMethods = {{
    {"AnalyticsChoiceMade", 2},
    {"AnalyticsStepReached", 1},
    {"GroupedConversationFinished", 0},
    {"SaveGame", 0},
    {"OpenRating", 0},
    {"PlayAdFromFlow", 1},
    {"AddToHardCurrency", 2},
    {"CheckIfRVAvailable", 0},
    {"AdPresented", 1},
    {"AnalyticsNameChosen", 0},
    {"UnlockAchievement", 1},
    {"OpenMenuFromFlow", 1},
    {"OpenQuenvoInstagramPage", 0},
    {"AnalyticsPremiumChoicePresented", 2},
    {"AnalyticsStoryReached", 1},
    {"OpenStorePage", 1},
    {"SetProfilePicture", 2},
    {"ReachEnding", 1},
}};

// The result points into kScriptMethods itself, and the compiler relies on that when it subtracts
// the table's start to get the index. Names match exactly, case included; an unknown name gives
// nullptr.
const ScriptMethodInfo* FindScriptMethod(std::string_view name) {
    for (const ScriptMethodInfo& m : kScriptMethods) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

namespace {

// ---------------------------------------------------------------------------------------------
// 2. Lexer

enum class Tok { End, Int, Str, Ident, Op, Bad };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, operator, or the string literal's decoded value
    // Holds an unsigned magnitude up to 2147483648, one more than an int can hold, so that the
    // parser can still accept -2147483648. The minus sign is a separate token.
    std::int64_t number = 0;
    // One-based and counted in bytes, so a multi-byte UTF-8 character earlier in a string literal
    // moves it by more than one.
    int column = 1;
};

// Thrown by the lexer and the parser at the first error, and turned into a ScriptError by
// CompileCondition and CompileInstruction. It does not leave those two functions.
struct CompileFailure {
    int column;
    std::string message;
};

// Splits the whole text before any parsing. The list ends with one End token even for blank text,
// and Compiler::Peek depends on that last token when it looks past the end.
std::vector<Token> Lex(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    // Takes a zero-based offset and adds one for the report, which is why callers that want the
    // token's start pass t.column - 1.
    auto fail = [&](std::size_t at, std::string msg) {
        throw CompileFailure{static_cast<int>(at) + 1, std::move(msg)};
    };
    while (true) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        Token t;
        t.column = static_cast<int>(i) + 1;
        if (i >= s.size()) {
            out.push_back(t);
            return out;
        }
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::int64_t v = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                v = v * 10 + (s[i] - '0');
                // The limit is tested after each digit, so v stays below about 21 billion and
                // cannot overflow 64 bits however long the run of digits is.
                if (v > 2147483648LL) fail(t.column - 1, "integer literal too large");
                ++i;
            }
            // Rejects a number that runs into a letter instead of splitting it into two tokens:
            // "12ab" fails at column 3.
            if (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_')) fail(i, "bad number");
            t.kind = Tok::Int;
            t.number = v;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
            // The words true and false come out as identifiers too; Primary picks them out.
            t.kind = Tok::Ident;
            t.text = std::string(s.substr(start, i - start));
        } else if (c == '"' || c == '\'') {
            // Either quote opens a string and only the same quote closes it, so "it's" needs no
            // escape.
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char d = s[i++];
                if (d == c) {
                    closed = true;
                    break;
                }
                // The closing quote was tested before this, so a quote taken in here as an escape
                // does not end the string. \n and \t become newline and tab, and another escaped
                // character stands for itself. A backslash at the very end of the text breaks out
                // with closed still false.
                if (d == '\\') {
                    if (i >= s.size()) break;
                    const char e = s[i++];
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                t.text.push_back(d);
            }
            if (!closed) fail(t.column - 1, "unterminated string");
            t.kind = Tok::Str;
        } else {
            // The first match wins, so the two-character operators must stay ahead of the
            // one-character ones. With "<" before "<=", the text "a <= b" would split into "<" and
            // "=".
            static constexpr std::string_view ops[] = {"&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "!", "<", ">",
                                                       "+",  "-",  "*",  "/",  "%",  "(",  ")",  ",",  ";", "=", "."};
            bool found = false;
            for (const std::string_view o : ops) {
                if (s.substr(i, o.size()) == o) {
                    t.kind = Tok::Op;
                    t.text = std::string(o);
                    i += o.size();
                    found = true;
                    break;
                }
            }
            if (!found) fail(i, std::string("unexpected character '") + c + "'");
        }
        out.push_back(std::move(t));
    }
}

// ---------------------------------------------------------------------------------------------
// 3. Compiler: recursive descent straight to a flat postfix program.

using Vars = ArticyGlobalVariables;
using Prov = IBaseScriptMethodProvider;

enum class Type { Bool, Int, String };

const char* TypeName(Type t) {
    return t == Type::Bool ? "bool" : t == Type::Int ? "int" : "string";
}

// The operations. Values on the stack are ints (bools as 0 and 1) or addresses of strings: a
// constant of the program, a variable's value in the store, or a joined string of this run.
enum class Code : std::uint8_t {
    PushInt,   // b: the value
    PushStr,   // b: constant index
    LoadBool,  // b: variable index (of its type)
    LoadInt,   // b: variable index
    LoadStr,   // b: variable index
    Not,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    Equal,  // ints and bools
    NotEqual,
    StrEqual,
    StrNotEqual,
    Join,     // b: index of the run's joined string
    OrElse,   // true on top: jump to b keeping it; else drop it
    AndThen,  // false on top: jump to b keeping it; else drop it
    SetBool,  // b: variable index
    SetInt,
    AddInt,
    SubInt,
    SetStr,     // copies the string
    SetJoined,  // moves the run's joined string
    AppendStr,
    SkipCall,  // no provider: jump to b (the call and its arguments are skipped)
    ArgRef,    // a: argument slot; the string itself (a constant)
    ArgCopy,   // a: argument slot; a copy of the string
    ArgInt,    // a: argument slot; the int in decimal
    Call,      // a: method index
};

// Kept trivially copyable, because programs are built and copied with memcpy. Operands are
// indexes, values or positions and not addresses, so a program can be moved to another block
// without patching. Both method indexes and argument slots have to fit the 8 bits of a.
struct Op {
    Code code;
    std::uint8_t a = 0;
    std::int32_t b = 0;
};
static_assert(sizeof(Op) == 8);

// Finish refuses a program whose deepest stack exceeds this, which is what lets Run push without a
// bounds check.
constexpr int kStackSize = 256;  // more than the nesting limit can fill

}  // namespace

// One block: this header, the string constants, then the operations.
struct CompiledScript::Program {
    std::uint32_t codeSize;
    std::uint32_t stringCount;
    std::uint32_t joinCount;  // joined strings a run may make
    std::uint32_t reserved;

    // The strings start right behind the header and the operations right behind the last string,
    // so both positions follow from this and stringCount. Changing the order of the parts means
    // changing BytesFor, Make and Copy too.
    std::string* Strings() { return reinterpret_cast<std::string*>(this + 1); }
    const std::string* Strings() const { return reinterpret_cast<const std::string*>(this + 1); }
    const Op* Code() const { return reinterpret_cast<const Op*>(Strings() + stringCount); }
    static std::size_t BytesFor(std::size_t strings, std::size_t ops) {
        return sizeof(Program) + strings * sizeof(std::string) + ops * sizeof(Op);
    }

    // Builds the block in raw memory and moves the strings in. The caller owns the result and must
    // release it with Free, since a plain delete would not destroy the strings.
    static Program* Make(const std::vector<Op>& code, std::vector<std::string>&& strings, std::uint32_t joins) {
        void* raw = ::operator new(BytesFor(strings.size(), code.size()));
        auto* p = new (raw)
            Program{static_cast<std::uint32_t>(code.size()), static_cast<std::uint32_t>(strings.size()), joins, 0};
        // The memory behind the header holds no objects yet, so each string is constructed in
        // place; assigning to it would treat raw bytes as a live string.
        for (std::size_t i = 0; i < strings.size(); ++i) new (p->Strings() + i) std::string(std::move(strings[i]));
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes. A blank instruction leads here with no operations.
        if (!code.empty()) std::memcpy(const_cast<Op*>(p->Code()), code.data(), code.size() * sizeof(Op));
        return p;
    }
    // The strings own memory and need real copies, while the operations can be copied byte for
    // byte.
    static Program* Copy(const Program* from) {
        void* raw = ::operator new(BytesFor(from->stringCount, from->codeSize));
        auto* p = new (raw) Program{from->codeSize, from->stringCount, from->joinCount, 0};
        for (std::uint32_t i = 0; i < from->stringCount; ++i) new (p->Strings() + i) std::string(from->Strings()[i]);
        if (from->codeSize) std::memcpy(const_cast<Op*>(p->Code()), from->Code(), from->codeSize * sizeof(Op));
        return p;
    }
    // Accepts null, which an empty or moved-from CompiledScript holds. The strings go first, while
    // stringCount in the header can still be read, and the block last.
    static void Free(Program* p) {
        if (!p) return;
        for (std::uint32_t i = 0; i < p->stringCount; ++i) p->Strings()[i].~basic_string();
        p->~Program();
        ::operator delete(p);
    }
};
// Without this the first string behind the header could be misaligned.
static_assert(sizeof(CompiledScript::Program) % alignof(std::string) == 0);

namespace {

// Brings a 64-bit result back to 32 bits by dropping the upper half, so script arithmetic wraps:
// 2147483647 + 1 gives -2147483648. Doing the sum in 64 bits first avoids signed overflow, which
// is undefined in C++.
std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// What an expression left on the stack.
struct Expr {
    Type type = Type::Bool;
    int column = 1;
    // The origin decides how the string may be used: a constant can be passed on by address, a
    // joined string can be moved into a variable, and a variable's text has to be copied. It means
    // nothing when type is not String.
    enum class Str { Constant, Variable, Joined } str = Str::Constant;  // for strings: whose text
};

// A single pass: each parsing method emits its operations as it reads tokens and returns an Expr
// telling what is now on top of the stack, so type errors are found without a syntax tree. An
// object compiles one script, because Finish moves the strings out.
class Compiler {
public:
    // The lexer runs here, so the constructor itself can throw CompileFailure and must stand
    // inside the caller's try block.
    Compiler(std::string_view text, const Vars& vars) : toks(Lex(text)), vars(vars) {}

    CompiledScript::Program* Condition() {
        // A blank condition holds: it compiles to the single value 1. CallCondition uses this for
        // its fallback.
        if (Peek().kind == Tok::End) {
            Emit(Code::PushInt, 1, 1);
            return Finish();
        }
        Expr e = Expression();
        // The expression parser stops at a lone "=", so "Game.x = 3" arrives here with "=" left
        // over. This gives a more helpful message than the general one below.
        if (Peek().kind == Tok::Op && Peek().text == "=") Fail(Peek(), "'=' assigns; compare with '=='");
        if (Peek().kind != Tok::End) Fail(Peek(), "unexpected '" + Describe(Peek()) + "'");
        if (e.type != Type::Bool) Fail(e.column, std::string("a condition must be a bool, not ") + TypeName(e.type));
        return Finish();
    }

    CompiledScript::Program* Instruction() {
        while (Peek().kind != Tok::End) {
            // Empty statements are allowed, so ";;" and a trailing ";" both compile.
            if (IsOp(";")) {
                ++pos;
                continue;
            }
            Statement();
            if (Peek().kind == Tok::End) break;
            // The semicolon is only checked here; the next round of the loop consumes it.
            if (!IsOp(";")) Fail(Peek(), "expected ';' before '" + Describe(Peek()) + "'");
        }
        return Finish();
    }

private:
    CompiledScript::Program* Finish() {
        if (maxDepth > kStackSize) Fail(1, "script nested too deeply");
        return CompiledScript::Program::Make(code, std::move(strings), joins);
    }

    // Appends an operation that changes the stack's depth by `effect`; returns its position.
    std::size_t Emit(Code c, int effect, std::int32_t b = 0, std::uint8_t a = 0) {
        code.push_back(Op{c, a, b});
        // The effect is the one on the path that falls through to the next operation. Run has no
        // other source for its stack limit, so a wrong effect here would let it write past its
        // array.
        depth += effect;
        if (depth > maxDepth) maxDepth = depth;
        return code.size() - 1;
    }
    // The target is the operation emitted next. It may equal the final code size, and then the
    // jump ends the program.
    void JumpHere(std::size_t at) { code[at].b = static_cast<std::int32_t>(code.size()); }

    const Token& Peek(std::size_t ahead = 0) const {
        // Looking ahead past the end gives the End token again, so callers can test two tokens on
        // without checking how many are left.
        const std::size_t i = std::min(pos + ahead, toks.size() - 1);
        return toks[i];
    }
    bool IsOp(std::string_view op, std::size_t ahead = 0) const {
        return Peek(ahead).kind == Tok::Op && Peek(ahead).text == op;
    }
    static std::string Describe(const Token& t) {
        switch (t.kind) {
            case Tok::End:
                return "end of script";
            case Tok::Int:
                return std::to_string(t.number);
            case Tok::Str:
                return "\"" + t.text + "\"";
            default:
                return t.text;
        }
    }
    [[noreturn]] static void Fail(int column, std::string msg) { throw CompileFailure{column, std::move(msg)}; }
    [[noreturn]] static void Fail(const Token& t, std::string msg) { Fail(t.column, std::move(msg)); }
    void Expect(std::string_view op) {
        if (!IsOp(op)) Fail(Peek(), "expected '" + std::string(op) + "' before '" + Describe(Peek()) + "'");
        ++pos;
    }

    // Limits recursion, so that deeply nested text gives an error and not a native stack overflow.
    // Expression and Unary both take a level, so one parenthesis costs two: with the outer pair
    // counted, 31 nested parentheses reach 64 and one more fails.
    struct Guard {
        explicit Guard(int& d) : depth(d) {
            if (++depth > 64) Fail(1, "script nested too deeply");
        }
        ~Guard() { --depth; }
        int& depth;
    };

    // Reads three tokens, so spaces around the dot are allowed, and moves on only when the name is
    // known. The program keeps the index found here, so it fits only stores that lay out their
    // variables in the same way.
    const VariableInfo& Variable() {
        const Token& ns = Peek();
        const Token& dot = Peek(1);
        const Token& name = Peek(2);
        if (ns.kind != Tok::Ident || dot.kind != Tok::Op || dot.text != "." || name.kind != Tok::Ident)
            Fail(ns, "expected a variable 'namespace.name'");
        const std::string full = ns.text + "." + name.text;
        const VariableInfo* info = vars.Store().Find(full);
        if (!info) Fail(ns, "unknown variable '" + full + "'");
        pos += 3;
        return *info;
    }

    void Statement() {
        const Token& first = Peek();
        // One token of lookahead tells a call, "name(", from an assignment, "namespace.name".
        if (first.kind == Tok::Ident && IsOp("(", 1)) return Call();
        if (first.kind == Tok::Ident && IsOp(".", 1)) {
            const VariableInfo& info = Variable();
            const Token& op = Peek();
            if (op.kind != Tok::Op || (op.text != "=" && op.text != "+=" && op.text != "-="))
                Fail(op, "expected '=', '+=' or '-=' after '" + info.fullName + "'");
            const std::string opText = op.text;
            ++pos;
            Expr e = Expression();
            const int idx = info.index;
            // Indexes count within one type, so the operation has to name the type: SetBool and
            // SetInt with the same index reach different variables.
            if (info.type == VariableType::Bool) {
                if (opText != "=") Fail(op, "'" + opText + "' needs an int or string variable");
                Need(e, Type::Bool, "assigned to " + info.fullName);
                Emit(Code::SetBool, -1, idx);
                return;
            }
            if (info.type == VariableType::Int) {
                Need(e, Type::Int, "assigned to " + info.fullName);
                Emit(opText == "=" ? Code::SetInt : opText == "+=" ? Code::AddInt : Code::SubInt, -1, idx);
                return;
            }
            if (opText == "-=") Fail(op, "'-=' needs an int variable");
            Need(e, Type::String, "assigned to " + info.fullName);
            // A joined string belongs to the run and is not needed afterwards, so it can be moved.
            // Constants and the text of other variables must be copied.
            if (opText == "=")
                Emit(e.str == Expr::Str::Joined ? Code::SetJoined : Code::SetStr, -1, idx);
            else
                Emit(Code::AppendStr, -1, idx);
            return;
        }
        Fail(first, "expected an assignment or a method call, not '" + Describe(first) + "'");
    }

    // Arguments go into numbered slots as soon as each is worked out, so the stack is empty again
    // at the call. SetProfilePicture("a", 3) becomes 0 SkipCall to 6, 1 PushStr, 2 ArgRef slot 0,
    // 3 PushInt 3, 4 ArgInt slot 1, 5 Call 16.
    void Call() {
        const Token& name = Peek();
        const ScriptMethodInfo* m = FindScriptMethod(name.text);
        if (!m) Fail(name, "unknown method '" + name.text + "'");
        // Works because FindScriptMethod returns an address inside the table.
        const int methodIndex = static_cast<int>(m - kScriptMethods.data());
        pos += 2;  // name (
        // Without a provider nothing is called, and the arguments are not worked out either.
        const std::size_t skip = Emit(Code::SkipCall, 0);
        std::size_t args = 0;
        if (!IsOp(")")) {
            while (true) {
                Expr e = Expression();
                // A wrong count is reported after the list (such a program never runs).
                const auto slot = static_cast<std::uint8_t>(args < 2 ? args : 1);
                if (e.type == Type::String) {
                    // Only a constant is passed by address, since it cannot change during the
                    // call. A variable's text is copied because the called method might write to
                    // that variable while holding the reference.
                    Emit(e.str == Expr::Str::Constant ? Code::ArgRef : Code::ArgCopy, -1, 0, slot);
                } else if (e.type == Type::Int) {
                    Emit(Code::ArgInt, -1, 0, slot);
                } else {
                    // Bools are refused here and not turned into 0 or 1.
                    Fail(e.column, "arguments of " + name.text + " must be strings or ints");
                }
                ++args;
                if (!IsOp(",")) break;
                ++pos;
            }
        }
        Expect(")");
        if (static_cast<int>(args) != m->arity)
            Fail(name,
                 fmt::format("{} takes {} argument{}, not {}", m->name, m->arity, m->arity == 1 ? "" : "s", args));
        // The effect is 0 because the argument operations have already popped their values.
        Emit(Code::Call, 0, 0, static_cast<std::uint8_t>(methodIndex));
        // The skip target is known only now that the arguments and the call have been emitted.
        JumpHere(skip);
    }

    // Nothing is converted between types: a mismatch ends compilation at the column of the
    // expression. The text in what is placed between the two type names of the message.
    static void Need(const Expr& e, Type t, const std::string& what) {
        if (e.type != t)
            Fail(e.column, std::string("type error: ") + TypeName(e.type) + " " + what + " must be " + TypeName(t));
    }

    // The entry to the precedence chain, loosest first: Or, And, Comparison, Additive,
    // Multiplicative, Unary, Primary. Parentheses and arguments come back in through here, which
    // makes this a place to count nesting.
    Expr Expression() {
        Guard g(nesting);
        return Or();
    }

    Expr Or() {
        Expr l = And();
        while (IsOp("||")) {
            const Token& op = Peek();
            ++pos;
            // The depth falls by one as on the path where the left value is dropped, and the right
            // side pushes its own. On the jump the left value stays, so both paths meet at the
            // same depth.
            const std::size_t jump = Emit(Code::OrElse, -1);
            Expr r = And();
            // The types are checked after the right side's code is emitted; that does no harm,
            // because a failure throws the whole program away.
            if (l.type != Type::Bool || r.type != Type::Bool) Fail(op, "'||' needs bools");
            // In "a || b || c" the first jump lands on the second OrElse, which finds the kept
            // true value and jumps on, so neither b nor c is evaluated.
            JumpHere(jump);
        }
        return l;
    }

    Expr And() {
        Expr l = Comparison();
        // Mirrors Or, with false as the value that cuts the rest short. It lies one level deeper,
        // so "a || b && c" groups as "a || (b && c)".
        while (IsOp("&&")) {
            const Token& op = Peek();
            ++pos;
            const std::size_t jump = Emit(Code::AndThen, -1);
            Expr r = Comparison();
            if (l.type != Type::Bool || r.type != Type::Bool) Fail(op, "'&&' needs bools");
            JumpHere(jump);
        }
        return l;
    }

    // Takes at most one comparison, so "1 < 2 < 3" leaves the second "<" for the caller to reject.
    // Parentheses are needed to compare the result of a comparison.
    Expr Comparison() {
        Expr l = Additive();
        const Token& op = Peek();
        if (op.kind != Tok::Op) return l;
        const std::string o = op.text;
        if (o != "==" && o != "!=" && o != "<" && o != "<=" && o != ">" && o != ">=") return l;
        ++pos;
        Expr r = Additive();
        if (l.type != r.type)
            Fail(op, std::string("type error: cannot compare ") + TypeName(l.type) + " with " + TypeName(r.type));
        Expr out;
        out.type = Type::Bool;
        out.column = l.column;
        if (o == "==" || o == "!=") {
            // Strings need operations of their own because their stack slots hold addresses, and
            // comparing those would not compare the text. Ints and bools share Equal and NotEqual.
            if (l.type == Type::String)
                Emit(o == "==" ? Code::StrEqual : Code::StrNotEqual, -1);
            else
                Emit(o == "==" ? Code::Equal : Code::NotEqual, -1);
            return out;
        }
        if (l.type != Type::Int) Fail(op, "'" + o + "' needs ints");
        Emit(o == "<" ? Code::Less : o == "<=" ? Code::LessEq : o == ">" ? Code::Greater : Code::GreaterEq, -1);
        return out;
    }

    Expr Additive() {
        Expr l = Multiplicative();
        while (IsOp("+") || IsOp("-")) {
            const Token& op = Peek();
            const bool plus = op.text == "+";
            ++pos;
            Expr r = Multiplicative();
            if (plus && l.type == Type::String && r.type == Type::String) {
                // Each join gets its own result string. In "a + b + c" the first result, in 0, is
                // an operand of the second, written to 1, so a join does not overwrite what it
                // reads.
                Emit(Code::Join, -1, static_cast<std::int32_t>(joins++));
                l.str = Expr::Str::Joined;
                continue;
            }
            if (l.type != Type::Int || r.type != Type::Int)
                Fail(op,
                     std::string("type error: '") + op.text + "' needs " + (plus ? "two ints or two strings" : "ints"));
            Emit(plus ? Code::Add : Code::Sub, -1);
        }
        return l;
    }

    Expr Multiplicative() {
        // The loop applies operators from left to right: "20 / 5 * 2" is 8.
        Expr l = Unary();
        while (IsOp("*") || IsOp("/") || IsOp("%")) {
            const Token& op = Peek();
            const char o = op.text[0];
            ++pos;
            Expr r = Unary();
            if (l.type != Type::Int || r.type != Type::Int) Fail(op, std::string("type error: '") + o + "' needs ints");
            Emit(o == '*' ? Code::Mul : o == '/' ? Code::Div : Code::Mod, -1);
        }
        return l;
    }

    Expr Unary() {
        Guard g(nesting);
        if (IsOp("!")) {
            const Token& op = Peek();
            ++pos;
            Expr e = Unary();
            if (e.type != Type::Bool) Fail(op, "type error: '!' needs a bool");
            Emit(Code::Not, 0);
            e.column = op.column;
            return e;
        }
        if (IsOp("-")) {
            const Token& op = Peek();
            ++pos;
            // The sign is folded into the constant here because Primary refuses 2147483648. A
            // minus before anything else becomes a Neg operation, so "-(2147483648)" is still an
            // error.
            if (Peek().kind == Tok::Int) {  // a negative literal, so -2147483648 is allowed
                const std::int64_t n = -Peek().number;
                ++pos;
                Expr e;
                e.type = Type::Int;
                e.column = op.column;
                Emit(Code::PushInt, 1, static_cast<std::int32_t>(n));
                return e;
            }
            Expr e = Unary();
            if (e.type != Type::Int) Fail(op, "type error: '-' needs an int");
            Emit(Code::Neg, 0);
            e.column = op.column;
            return e;
        }
        return Primary();
    }

    Expr Primary() {
        const Token& t = Peek();
        Expr e;
        e.column = t.column;
        switch (t.kind) {
            case Tok::Int: {
                // The lexer lets 2147483648 through for the negative case; reached here it has no
                // minus directly before it and does not fit an int.
                if (t.number > std::numeric_limits<std::int32_t>::max()) Fail(t, "integer literal too large");
                const std::int32_t value = static_cast<std::int32_t>(t.number);
                ++pos;
                e.type = Type::Int;
                Emit(Code::PushInt, 1, value);
                return e;
            }
            case Tok::Str: {
                // Each literal gets its own entry, even when the same text occurs twice.
                strings.push_back(t.text);
                ++pos;
                e.type = Type::String;
                e.str = Expr::Str::Constant;
                Emit(Code::PushStr, 1, static_cast<std::int32_t>(strings.size() - 1));
                return e;
            }
            case Tok::Ident: {
                // Tested before the variable lookup, and only in lower case.
                if (t.text == "true" || t.text == "false") {
                    const bool value = t.text == "true";
                    ++pos;
                    e.type = Type::Bool;
                    Emit(Code::PushInt, 1, value ? 1 : 0);
                    return e;
                }
                // Methods give no value, so a call inside an expression fails either way; the two
                // messages tell a misplaced method from a misspelt one.
                if (IsOp("(", 1)) {
                    if (FindScriptMethod(t.text))
                        Fail(t, "method " + t.text + " returns nothing; it cannot be used in an expression");
                    Fail(t, "unknown method '" + t.text + "'");
                }
                const VariableInfo& info = Variable();
                const int idx = info.index;
                switch (info.type) {
                    case VariableType::Bool:
                        e.type = Type::Bool;
                        Emit(Code::LoadBool, 1, idx);
                        break;
                    case VariableType::Int:
                        e.type = Type::Int;
                        Emit(Code::LoadInt, 1, idx);
                        break;
                    case VariableType::String:
                        e.type = Type::String;
                        e.str = Expr::Str::Variable;
                        Emit(Code::LoadStr, 1, idx);
                        break;
                }
                return e;
            }
            case Tok::Op:
                if (t.text == "(") {
                    ++pos;
                    Expr inner = Expression();
                    Expect(")");
                    // Only the column changes, so errors point at the parenthesis. The type and
                    // the string's origin carry through: ("a" + "b") can still be moved into a
                    // variable.
                    inner.column = t.column;
                    return inner;
                }
                break;
            default:
                break;
        }
        Fail(t, "expected a value, not '" + Describe(t) + "'");
    }

    // Not changed after construction, so the Token references held across ++pos in the parsing
    // methods stay valid.
    std::vector<Token> toks;
    const Vars& vars;
    std::size_t pos = 0;
    // Shared by Expression and Unary through Guard.
    int nesting = 0;
    std::vector<Op> code;
    std::vector<std::string> strings;
    std::uint32_t joins = 0;
    // The stack depth at the point of emission and the greatest seen so far; Finish compares the
    // latter with kStackSize.
    int depth = 0, maxDepth = 0;
};

}  // namespace

// On failure the result is empty and error holds the column and message; on success error is left
// untouched. Only CompileFailure is caught, so running out of memory still throws.
ConditionFn CompileCondition(std::string_view text, const ArticyGlobalVariables& variables, ScriptError& error) {
    try {
        Compiler c(text, variables);
        return ConditionFn(c.Condition());
    } catch (const CompileFailure& f) {
        error = {f.column, f.message};
        return {};
    }
}

InstructionFn CompileInstruction(std::string_view text, const ArticyGlobalVariables& variables, ScriptError& error) {
    try {
        Compiler c(text, variables);
        return InstructionFn(c.Instruction());
    } catch (const CompileFailure& f) {
        error = {f.column, f.message};
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// 4. Running a program

CompiledScript::CompiledScript(const CompiledScript& other)
    : program(other.program ? Program::Copy(other.program) : nullptr) {}

CompiledScript& CompiledScript::operator=(const CompiledScript& other) {
    if (this != &other) {
        // The copy is made before the old program is freed, so if it throws, this object keeps
        // what it had.
        Program* copy = other.program ? Program::Copy(other.program) : nullptr;
        Program::Free(program);
        program = copy;
    }
    return *this;
}

CompiledScript& CompiledScript::operator=(CompiledScript&& other) noexcept {
    // Without this test a self-move would free the program and then lose it.
    if (this != &other) {
        Program::Free(program);
        program = other.program;
        // Clearing the source leaves one owner, so the block is not freed twice.
        other.program = nullptr;
    }
    return *this;
}

CompiledScript::~CompiledScript() {
    Program::Free(program);
}

// Runs the operations on a small stack with no type checks, relying on what the compiler has
// proved. An empty script returns true. The variables must have the same layout as those it was
// compiled against, because the operations hold bare indexes.
bool CompiledScript::Run(ArticyGlobalVariables& variables, IBaseScriptMethodProvider* provider) const {
    if (!program) return true;
    // Nothing records which member is in use; the compiler's type checks decide that each
    // operation reads the one last written.
    union Slot {
        std::int32_t i;
        const std::string* s;
    };
    Slot stack[kStackSize];
    int sp = 0;  // the number of values on the stack
    VariableStore& store = variables.Store();
    const std::string* constants = program->Strings();
    // Strings joined by this run (only scripts that join strings have any).
    std::vector<std::string> joined;
    // Sized once before the loop, because the stack holds addresses of these strings and growing
    // the vector would leave them dangling.
    if (program->joinCount) joined.resize(program->joinCount);
    // Two slots are enough because the largest count in kScriptMethods is 2.
    std::string values[2];
    const std::string* args[2] = {&values[0], &values[1]};

    const Op* ops = program->Code();
    const std::uint32_t size = program->codeSize;
    // The loop adds one after each operation, so jumps set pc to their target minus one. Targets
    // always lie ahead, so a program ends after at most codeSize steps.
    for (std::uint32_t pc = 0; pc < size; ++pc) {
        const Op& op = ops[pc];
        switch (op.code) {
            case Code::PushInt:
                stack[sp++].i = op.b;
                break;
            case Code::PushStr:
                stack[sp++].s = &constants[op.b];
                break;
            case Code::LoadBool:
                stack[sp++].i = store.GetBool(op.b) ? 1 : 0;
                break;
            case Code::LoadInt:
                stack[sp++].i = store.GetInt(op.b);
                break;
            case Code::LoadStr:
                // The address of the variable's own text, not a copy. It stays good while the
                // expression is worked out, since assignments and calls are statements and cannot
                // occur inside one.
                stack[sp++].s = &store.GetString(op.b);
                break;
            case Code::Not:
                stack[sp - 1].i = !stack[sp - 1].i;
                break;
            case Code::Neg:
                // Negated in 64 bits because -(-2147483648) does not fit an int; it wraps back to
                // -2147483648.
                stack[sp - 1].i = Wrap(-std::int64_t{stack[sp - 1].i});
                break;
            case Code::Add:
                --sp;
                stack[sp - 1].i = Wrap(std::int64_t{stack[sp - 1].i} + stack[sp].i);
                break;
            case Code::Sub:
                --sp;
                stack[sp - 1].i = Wrap(std::int64_t{stack[sp - 1].i} - stack[sp].i);
                break;
            case Code::Mul:
                --sp;
                stack[sp - 1].i = Wrap(std::int64_t{stack[sp - 1].i} * stack[sp].i);
                break;
            case Code::Div:
            case Code::Mod: {
                --sp;
                const std::int64_t x = stack[sp - 1].i;
                const std::int64_t y = stack[sp].i;
                // Division and remainder by zero both give 0 with a warning, and the script goes
                // on. Otherwise C++ rules apply, truncating toward zero: -7 / 2 is -3 and -7 % 2
                // is -1. The 64-bit operands also let -2147483648 / -1 work, which wraps to
                // -2147483648.
                if (y == 0) {
                    LogWarning("[Dialogue] Script divides by zero; the result is 0");
                    stack[sp - 1].i = 0;
                } else {
                    stack[sp - 1].i = Wrap(op.code == Code::Div ? x / y : x % y);
                }
                break;
            }
            case Code::Less:
                --sp;
                stack[sp - 1].i = stack[sp - 1].i < stack[sp].i;
                break;
            case Code::LessEq:
                --sp;
                stack[sp - 1].i = stack[sp - 1].i <= stack[sp].i;
                break;
            case Code::Greater:
                --sp;
                stack[sp - 1].i = stack[sp - 1].i > stack[sp].i;
                break;
            case Code::GreaterEq:
                --sp;
                stack[sp - 1].i = stack[sp - 1].i >= stack[sp].i;
                break;
            case Code::Equal:
                --sp;
                stack[sp - 1].i = stack[sp - 1].i == stack[sp].i;
                break;
            case Code::NotEqual:
                --sp;
                stack[sp - 1].i = stack[sp - 1].i != stack[sp].i;
                break;
            case Code::StrEqual:
                --sp;
                // Compares the text behind the addresses; the slot then changes from an address to
                // an int.
                stack[sp - 1].i = *stack[sp - 1].s == *stack[sp].s;
                break;
            case Code::StrNotEqual:
                --sp;
                stack[sp - 1].i = *stack[sp - 1].s != *stack[sp].s;
                break;
            case Code::Join: {
                --sp;
                std::string& out = joined[static_cast<std::size_t>(op.b)];
                // Reserving the full length first means the assign and the append need no further
                // allocation.
                out.reserve(stack[sp - 1].s->size() + stack[sp].s->size());
                out.assign(*stack[sp - 1].s);
                out.append(*stack[sp].s);
                stack[sp - 1].s = &out;
                break;
            }
            case Code::OrElse:
                // When jumping, the value stays on the stack as the result of the whole "||";
                // otherwise it is dropped and the right side supplies the result.
                if (stack[sp - 1].i) {
                    pc = static_cast<std::uint32_t>(op.b) - 1;
                } else {
                    --sp;
                }
                break;
            case Code::AndThen:
                if (!stack[sp - 1].i) {
                    pc = static_cast<std::uint32_t>(op.b) - 1;
                } else {
                    --sp;
                }
                break;
            case Code::SetBool:
                store.SetBool(op.b, stack[--sp].i != 0);
                break;
            case Code::SetInt:
                store.SetInt(op.b, stack[--sp].i);
                break;
            case Code::AddInt:
                store.SetInt(op.b, Wrap(std::int64_t{store.GetInt(op.b)} + stack[--sp].i));
                break;
            case Code::SubInt:
                store.SetInt(op.b, Wrap(std::int64_t{store.GetInt(op.b)} - stack[--sp].i));
                break;
            case Code::SetStr:
                store.SetString(op.b, *stack[--sp].s);
                break;
            case Code::SetJoined:
                // The const_cast is valid because the compiler emits this only for strings in
                // joined, which are not const. The moved-from string is not read again, since
                // there are no backward jumps.
                store.SetString(op.b, std::move(*const_cast<std::string*>(stack[--sp].s)));
                break;
            case Code::AppendStr:
                // The sum is a new string before the variable is written, so "A.x += A.x" doubles
                // the text.
                store.SetString(op.b, store.GetString(op.b) + *stack[--sp].s);
                break;
            case Code::SkipCall:
                // The jump passes over the arguments as well, so a division by zero in them gives
                // no warning when there is no provider.
                if (!provider) pc = static_cast<std::uint32_t>(op.b) - 1;
                break;
            case Code::ArgRef:
                args[op.a] = stack[--sp].s;
                break;
            case Code::ArgCopy:
                values[op.a] = *stack[--sp].s;
                args[op.a] = &values[op.a];
                break;
            case Code::ArgInt: {
                // The longest value, -2147483648, takes 11 characters. to_chars writes no
                // terminator, so the text is bounded by the returned end.
                char digits[12];
                const auto end = std::to_chars(digits, digits + sizeof digits, stack[--sp].i).ptr;
                values[op.a].assign(digits, end);
                args[op.a] = &values[op.a];
                break;
            }
            case Code::Call:
                ArticyScriptFragments::CallMethod(provider, op.a, args);
                // ArgRef may have pointed these at constants; this puts them back on the run's own
                // strings for the next call.
                args[0] = &values[0];
                args[1] = &values[1];
                break;
        }
    }
    // An instruction leaves the stack empty and returns true; a condition leaves one value, which
    // is the answer.
    return sp == 0 || stack[sp - 1].i != 0;
}

// ---------------------------------------------------------------------------------------------
// 5. ArticyScriptFragments

const std::string_view* ArticyScriptFragments::Uncompiled(bool condition, std::int32_t hash) const {
    const auto& texts = condition ? ConditionTexts : InstructionTexts;
    TextIndex& index = condition ? conditionIndex : instructionIndex;
    const auto slotOf = [](std::int32_t h, std::size_t mask) {
        return static_cast<std::size_t>(internal::MixId(static_cast<std::uint32_t>(h))) & mask;
    };
    // A change in the number of texts is the sign that the index is out of date; replacing a text
    // while keeping the count does not trigger a rebuild.
    if (index.of != texts.size() || index.slots.empty()) {
        // The size stays a power of two so that "& (size - 1)" wraps the probe: 8 texts get 16
        // slots, 10 get 32.
        std::size_t size = 16;
        while (size < texts.size() * 2) size *= 2;  // at most half full
        index.slots.assign(size, 0);
        index.of = texts.size();
        for (std::size_t t = 0; t < texts.size(); ++t) {
            std::size_t i = slotOf(texts[t].first, size - 1);
            // A hash given twice (only a hand-made compact file has one) finds its first text.
            while (index.slots[i] != 0 && texts[index.slots[i] - 1].first != texts[t].first) i = (i + 1) & (size - 1);
            // Slots hold the text's position plus one, because 0 marks an empty slot.
            if (index.slots[i] == 0) index.slots[i] = static_cast<std::uint32_t>(t + 1);
        }
    }
    const std::size_t mask = index.slots.size() - 1;
    // Probes in the same steps as the build. The loop needs no end condition because at least half
    // the slots are empty, so it meets a match or a 0.
    for (std::size_t i = slotOf(hash, mask);; i = (i + 1) & mask) {
        const std::uint32_t s = index.slots[i];
        if (s == 0) return nullptr;
        if (texts[s - 1].first == hash) return &texts[s - 1].second;
    }
}

bool ArticyScriptFragments::CallCondition(ArticyGlobalVariables& variables, std::int32_t hash,
                                          IBaseScriptMethodProvider* provider) const {
    auto it = Conditions.find(hash);
    if (it == Conditions.end()) {
        const std::string_view* text = Uncompiled(true, hash);
        // A hash with no compiled form and no text counts as a condition that holds.
        if (!text) return true;
        ScriptError err;
        ConditionFn fn = CompileCondition(*text, variables, err);
        if (!fn) {
            LogError("[Dialogue] Condition {} does not compile (column {}: {}); it holds", hash, err.column,
                     err.message);
            // The replacement is stored like a normal result, so a broken script is compiled and
            // logged once and not on each call.
            fn = CompileCondition("", variables, err);  // holds
        }
        // The compiled form is kept, so this const method changes the table on a hash's first use.
        // The program stays tied to the variable layout of that first call.
        it = const_cast<ArticyScriptFragments*>(this)->Conditions.emplace(hash, std::move(fn)).first;
    }
    // Set before each run, so that methods called by the script can tell whether the store is in
    // its shadow state. It is not reset afterwards.
    if (provider) provider->IsCalledInForecast = variables.Store().IsInShadowState();
    return it->second(variables, provider);
}

void ArticyScriptFragments::CallInstruction(ArticyGlobalVariables& variables, std::int32_t hash,
                                            IBaseScriptMethodProvider* provider) const {
    auto it = Instructions.find(hash);
    if (it == Instructions.end()) {
        const std::string_view* text = Uncompiled(false, hash);
        // Where an unknown condition holds, an unknown instruction does nothing.
        if (!text) return;
        ScriptError err;
        InstructionFn fn = CompileInstruction(*text, variables, err);
        if (!fn) {
            LogError("[Dialogue] Instruction {} does not compile (column {}: {}); it does nothing", hash, err.column,
                     err.message);
            // An instruction compiled from empty text has no operations, so the stored fallback
            // runs without effect.
            fn = CompileInstruction("", variables, err);  // does nothing
        }
        it = const_cast<ArticyScriptFragments*>(this)->Instructions.emplace(hash, std::move(fn)).first;
    }
    if (provider) provider->IsCalledInForecast = variables.Store().IsInShadowState();
    it->second(variables, provider);
}

namespace {
// A null provider is normal and gives null quietly. A provider of the wrong type is logged on each
// call, and the method is then not called.
IScriptMethodProvider* AsProvider(IBaseScriptMethodProvider* p) {
    if (!p) return nullptr;
    auto* full = dynamic_cast<IScriptMethodProvider*>(p);
    if (!full) LogError("[Dialogue] The script-method provider does not implement IScriptMethodProvider");
    return full;
}
}  // namespace

// There is one macro for each argument count. Each defines a static-style forwarder that takes the
// provider first and does nothing when AsProvider returns null.
#define DIALOGUE_FORWARD0(Name)                                      \
    void ArticyScriptFragments::Name(IBaseScriptMethodProvider* p) { \
        if (auto* m = AsProvider(p)) m->Name();                      \
    }
#define DIALOGUE_FORWARD1(Name)                                                                  \
    void ArticyScriptFragments::Name(IBaseScriptMethodProvider* p, const std::string& aParam0) { \
        if (auto* m = AsProvider(p)) m->Name(aParam0);                                           \
    }
#define DIALOGUE_FORWARD2(Name)                                                                \
    void ArticyScriptFragments::Name(IBaseScriptMethodProvider* p, const std::string& aParam0, \
                                     const std::string& aParam1) {                             \
        if (auto* m = AsProvider(p)) m->Name(aParam0, aParam1);                                \
    }

// The macro chosen for a name has to agree with its count in kScriptMethods and with the
// declaration in IScriptMethodProvider.
DIALOGUE_FORWARD2(AnalyticsChoiceMade)
DIALOGUE_FORWARD1(AnalyticsStepReached)
DIALOGUE_FORWARD0(GroupedConversationFinished)
DIALOGUE_FORWARD0(SaveGame)
DIALOGUE_FORWARD0(OpenRating)
DIALOGUE_FORWARD1(PlayAdFromFlow)
DIALOGUE_FORWARD2(AddToHardCurrency)
DIALOGUE_FORWARD0(CheckIfRVAvailable)
DIALOGUE_FORWARD1(AdPresented)
DIALOGUE_FORWARD0(AnalyticsNameChosen)
DIALOGUE_FORWARD1(UnlockAchievement)
DIALOGUE_FORWARD1(OpenMenuFromFlow)
DIALOGUE_FORWARD0(OpenQuenvoInstagramPage)
DIALOGUE_FORWARD2(AnalyticsPremiumChoicePresented)
DIALOGUE_FORWARD1(AnalyticsStoryReached)
DIALOGUE_FORWARD1(OpenStorePage)
DIALOGUE_FORWARD2(SetProfilePicture)
DIALOGUE_FORWARD1(ReachEnding)

namespace {
// Calls method `methodIndex` with its arguments, `arg(i)` giving the i-th.
template <class Arg>
void Dispatch(IBaseScriptMethodProvider* p, int methodIndex, Arg&& arg) {
    using F = ArticyScriptFragments;
    // The case numbers are positions in kScriptMethods and have to follow its order. arg is called
    // only for arguments the method takes, so the array may be shorter, or null, for methods
    // without any.
    switch (methodIndex) {
        case 0:
            F::AnalyticsChoiceMade(p, arg(0), arg(1));
            break;
        case 1:
            F::AnalyticsStepReached(p, arg(0));
            break;
        case 2:
            F::GroupedConversationFinished(p);
            break;
        case 3:
            F::SaveGame(p);
            break;
        case 4:
            F::OpenRating(p);
            break;
        case 5:
            F::PlayAdFromFlow(p, arg(0));
            break;
        case 6:
            F::AddToHardCurrency(p, arg(0), arg(1));
            break;
        case 7:
            F::CheckIfRVAvailable(p);
            break;
        case 8:
            F::AdPresented(p, arg(0));
            break;
        case 9:
            F::AnalyticsNameChosen(p);
            break;
        case 10:
            F::UnlockAchievement(p, arg(0));
            break;
        case 11:
            F::OpenMenuFromFlow(p, arg(0));
            break;
        case 12:
            F::OpenQuenvoInstagramPage(p);
            break;
        case 13:
            F::AnalyticsPremiumChoicePresented(p, arg(0), arg(1));
            break;
        case 14:
            F::AnalyticsStoryReached(p, arg(0));
            break;
        case 15:
            F::OpenStorePage(p, arg(0));
            break;
        case 16:
            F::SetProfilePicture(p, arg(0), arg(1));
            break;
        case 17:
            F::ReachEnding(p, arg(0));
            break;
        // An index outside the table is ignored without a message.
        default:
            break;
    }
}
}  // namespace

// For arguments lying side by side in one array; it must hold as many strings as the method takes.
void ArticyScriptFragments::CallMethod(IBaseScriptMethodProvider* p, int methodIndex, const std::string* a) {
    Dispatch(p, methodIndex, [a](int i) -> const std::string& { return a[i]; });
}

// For arguments reached through pointers. Run uses this form so that constants can be passed
// straight from the program without a copy.
void ArticyScriptFragments::CallMethod(IBaseScriptMethodProvider* p, int methodIndex, const std::string* const* a) {
    Dispatch(p, methodIndex, [a](int i) -> const std::string& { return *a[i]; });
}

}  // namespace dialogue
