// Story scripts: hash, lexer, parser/compiler to typed closures, the script tables and the
// forwarding of script methods.
//
// Sections: 1. hash and method table  2. lexer  3. compiler  4. ArticyScriptFragments
#include "dialogue/Script.h"

#include "dialogue/Log.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace dialogue {

// ---------------------------------------------------------------------------------------------
// 1. Hash and method table

std::int32_t ScriptHash(std::string_view text) {
    // Unsigned arithmetic makes each multiplication wrap modulo 2^32 by definition, where signed
    // overflow would be undefined. The scripts are looked up by this value, so any change to the
    // constants or the steps makes already stored hashes miss.
    std::uint32_t h = 2166136261u;
    // Reading the bytes as unsigned char matters beyond ASCII: a signed 0xE9 would widen to
    // 0xFFFFFFE9 and flip the upper 24 bits in the XOR, giving a different hash on platforms where
    // char is signed.
    for (unsigned char c : text) {
        // The XOR comes before the multiplication, which is what makes this FNV-1a; swapping the
        // two lines gives FNV-1, with other results.
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// A row's position is the method's index: compiled calls store it and CallMethod switches on it,
// so reordering rows without renumbering the cases calls the wrong method. The second value is the
// exact argument count checked at compile time. A new method needs a row here, a larger array
// size, a declaration, a forwarding macro line and a case in CallMethod.
const std::array<ScriptMethodInfo, 17> kScriptMethods = {{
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
}};

// The result points into kScriptMethods itself, not to a copy, because Call subtracts the start of
// the table from it to get the method's index. Matching is exact and case-sensitive.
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

// The column is the 1-based start of the token and ends up in error messages. The number is 64
// bits wide because the lexer lets 2147483648 through, one more than an int32 can hold.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, operator, or the string literal's decoded value
    std::int64_t number = 0;
    int column = 1;
};

// Thrown by the lexer and the compiler and caught in CompileCondition and CompileInstruction,
// which turn it into a ScriptError. It does not derive from std::exception, so a handler for that
// type would miss it.
struct CompileFailure {
    int column;
    std::string message;
};

// Splits the whole text before any parsing starts. Whitespace only separates tokens, so 'ns .
// name' yields the same three tokens as 'ns.name'.
std::vector<Token> Lex(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    // Takes a zero-based offset and adds 1, which is why callers that hold a column pass t.column
    // - 1.
    auto fail = [&](std::size_t at, std::string msg) {
        throw CompileFailure{static_cast<int>(at) + 1, std::move(msg)};
    };
    while (true) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        Token t;
        t.column = static_cast<int>(i) + 1;
        if (i >= s.size()) {
            // The list always ends with one End token, even for blank text, so it is never empty;
            // Peek depends on this.
            out.push_back(t);
            return out;
        }
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::int64_t v = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                v = v * 10 + (s[i] - '0');
                // Checking after every digit keeps v small enough that the next v * 10 + 9 cannot
                // overflow 64 bits, however long the literal is. The limit is 2147483648 rather
                // than 2147483647 so that the smallest int can be written with a minus sign;
                // Primary rejects the value without one.
                if (v > 2147483648LL) fail(t.column - 1, "integer literal too large");
                ++i;
            }
            // Without this check '12abc' would split into the number 12 and the name abc. It fails
            // at column 3, where the letters begin.
            if (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_')) fail(i, "bad number");
            t.kind = Tok::Int;
            t.number = v;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
            t.kind = Tok::Ident;
            t.text = std::string(s.substr(start, i - start));
        } else if (c == '"' || c == '\'') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char d = s[i++];
                // Only the quote character that opened the string closes it, so "it's" needs no
                // escape. The test runs before escapes are decoded, so an escaped quote becomes
                // part of the text.
                if (d == c) {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash as the last character has nothing to escape; leaving the loop
                    // with closed still false reports the string as unterminated.
                    if (i >= s.size()) break;
                    const char e = s[i++];
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                t.text.push_back(d);
            }
            if (!closed) fail(t.column - 1, "unterminated string");
            t.kind = Tok::Str;
        } else {
            // The first match wins, so the two-character operators must stay ahead of their
            // one-character prefixes. With '<' listed before '<=', the text '<=' would become '<'
            // and '='.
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
// 3. Compiler: recursive descent straight to typed closures.

using Vars = ArticyGlobalVariables;
using Prov = IBaseScriptMethodProvider;
using BoolF = std::function<bool(Vars&, Prov*)>;
using IntF = std::function<std::int32_t(Vars&, Prov*)>;
using StrF = std::function<std::string(Vars&, Prov*)>;

enum class Type { Bool, Int, String };

const char* TypeName(Type t) {
    return t == Type::Bool ? "bool" : t == Type::Int ? "int" : "string";
}

// A compiled expression: only the function that matches the type is set, so check the type before
// using b, i or s. The column is where the expression starts and is used when its type turns out
// wrong.
struct Expr {
    Type type = Type::Bool;
    BoolF b;
    IntF i;
    StrF s;
    int column = 1;
};

// Keeps the low 32 bits, so 2147483647 + 1, computed as 2147483648 in 64 bits, becomes
// -2147483648. Callers must do the arithmetic in 64 bits first, as overflow in int32 would be
// undefined.
std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Each grammar method starts at the token at pos, moves pos past what it used and returns a
// closure. Precedence comes from the call chain Expression, Or, And, Comparison, Additive,
// Multiplicative, Unary, Primary, with the tightest binding last. The closures hold values and
// variable indexes but nothing of the Compiler, so they may outlive it.
class Compiler {
public:
    Compiler(std::string_view text, const Vars& vars) : toks(Lex(text)), vars(vars) {}

    ConditionFn Condition() {
        if (Peek().kind == Tok::End) return [](Vars&, Prov*) { return true; };
        Expr e = Expression();
        // Expression stops at a single '=', since no expression level accepts it. Testing for it
        // first gives a helpful message instead of the general one below.
        if (Peek().kind == Tok::Op && Peek().text == "=") Fail(Peek(), "'=' assigns; compare with '=='");
        // Leftover tokens are an error, so a script is never cut short silently. For example, '1 <
        // 2 < 3' ends here with "unexpected '<'" because comparisons do not chain.
        if (Peek().kind != Tok::End) Fail(Peek(), "unexpected '" + Describe(Peek()) + "'");
        if (e.type != Type::Bool) Fail(e.column, std::string("a condition must be a bool, not ") + TypeName(e.type));
        return e.b;
    }

    InstructionFn Instruction() {
        std::vector<InstructionFn> steps;
        while (Peek().kind != Tok::End) {
            // Stray semicolons are skipped, so ';;' and a trailing ';' are accepted, and a script
            // made only of semicolons compiles to a function that does nothing.
            if (IsOp(";")) {
                ++pos;
                continue;
            }
            steps.push_back(Statement());
            if (Peek().kind == Tok::End) break;
            if (!IsOp(";")) Fail(Peek(), "expected ';' before '" + Describe(Peek()) + "'");
        }
        if (steps.empty()) return [](Vars&, Prov*) {};
        if (steps.size() == 1) return std::move(steps[0]);
        // Steps run in script order, so each one sees the variables as the earlier ones left them:
        // with x.n at 1, 'x.n += 1; x.n = x.n * 3' ends at 6.
        return [steps = std::move(steps)](Vars& v, Prov* p) {
            for (const InstructionFn& f : steps) f(v, p);
        };
    }

private:
    const Token& Peek(std::size_t ahead = 0) const {
        // Looking past the end gives the End token again, so Variable can look two tokens ahead
        // without checking how many are left.
        const std::size_t i = std::min(pos + ahead, toks.size() - 1);
        return toks[i];
    }
    bool IsOp(std::string_view op, std::size_t ahead = 0) const {
        // The kind is compared as well as the text because a string literal such as "+" has the
        // same text as the operator.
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

    // Counts nested Expression and Unary calls so that a deeply nested script gives an error
    // instead of exhausting the stack. Each pair of parentheses costs two levels, so 31 pairs
    // around a literal reach 64 and still compile, while 32 pairs fail. The error names column 1
    // because no token is at hand here.
    struct Guard {
        explicit Guard(int& d) : depth(d) {
            if (++depth > 64) Fail(1, "script nested too deeply");
        }
        ~Guard() { --depth; }
        int& depth;
    };

    // Consumes namespace, dot and name and resolves them now, so an undeclared variable is a
    // compile error. The closures keep only its index, so the variables passed when a script runs
    // must be laid out like those it was compiled against.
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

    // The second token decides the form: '(' means a method call and '.' an assignment. Anything
    // else is an error, so a bare expression is not a statement.
    InstructionFn Statement() {
        const Token& first = Peek();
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
            if (info.type == VariableType::Bool) {
                // The operator is checked against the variable's type only after the right side
                // has been parsed, so a mistake inside the expression is reported first.
                if (opText != "=") Fail(op, "'" + opText + "' needs an int or string variable");
                Need(e, Type::Bool, "assigned to " + info.fullName);
                return [idx, f = std::move(e.b)](Vars& v, Prov* p) { v.Store().SetBool(idx, f(v, p)); };
            }
            if (info.type == VariableType::Int) {
                Need(e, Type::Int, "assigned to " + info.fullName);
                if (opText == "=")
                    return [idx, f = std::move(e.i)](Vars& v, Prov* p) { v.Store().SetInt(idx, f(v, p)); };
                // One closure serves both operators through the sign: with the variable at 5, '-=
                // 7' stores 5 + (-1) * 7 = -2. The sum is formed in 64 bits and wrapped when
                // stored.
                const std::int64_t sign = opText == "+=" ? 1 : -1;
                return [idx, sign, f = std::move(e.i)](Vars& v, Prov* p) {
                    const std::int32_t rhs = f(v, p);
                    v.Store().SetInt(idx, Wrap(std::int64_t{v.Store().GetInt(idx)} + sign * rhs));
                };
            }
            // Bool and int variables have returned by now, so what follows handles strings, where
            // '+=' appends.
            if (opText == "-=") Fail(op, "'-=' needs an int variable");
            Need(e, Type::String, "assigned to " + info.fullName);
            if (opText == "=")
                return [idx, f = std::move(e.s)](Vars& v, Prov* p) { v.Store().SetString(idx, f(v, p)); };
            return [idx, f = std::move(e.s)](Vars& v, Prov* p) {
                v.Store().SetString(idx, v.Store().GetString(idx) + f(v, p));
            };
        }
        Fail(first, "expected an assignment or a method call, not '" + Describe(first) + "'");
    }

    InstructionFn Call() {
        const Token& name = Peek();
        const ScriptMethodInfo* m = FindScriptMethod(name.text);
        if (!m) Fail(name, "unknown method '" + name.text + "'");
        // The closure keeps this table position instead of the name, so running the call needs no
        // lookup by name.
        const int methodIndex = static_cast<int>(m - kScriptMethods.data());
        pos += 2;  // name (
        std::vector<StrF> args;
        if (!IsOp(")")) {
            while (true) {
                // An expression must follow every comma, so 'SaveGame(1,)' fails on the ')' with
                // "expected a value" before the argument count is checked.
                Expr e = Expression();
                if (e.type == Type::String) {
                    args.push_back(std::move(e.s));
                } else if (e.type == Type::Int) {
                    // Script methods take strings, so an int argument is turned into decimal text
                    // each time the call runs; 2 + 3 arrives as "5". Bools have no such conversion
                    // and are refused.
                    args.push_back([f = std::move(e.i)](Vars& v, Prov* p) { return std::to_string(f(v, p)); });
                } else {
                    Fail(e.column, "arguments of " + name.text + " must be strings or ints");
                }
                if (!IsOp(",")) break;
                ++pos;
            }
        }
        Expect(")");
        // The exact count is what lets CallMethod read its arguments without checking. It also
        // keeps the count within the two slots of the values array below, so a method with three
        // parameters needs that array enlarged too.
        if (static_cast<int>(args.size()) != m->arity)
            Fail(name, fmt::format("{} takes {} argument{}, not {}", m->name, m->arity, m->arity == 1 ? "" : "s",
                                   args.size()));
        return [methodIndex, args = std::move(args)](Vars& v, Prov* p) {
            // Without a provider the arguments are not evaluated either, so a division by zero
            // inside them logs nothing; the other statements of the script still run.
            if (!p) return;
            std::string values[2];
            for (std::size_t i = 0; i < args.size(); ++i) values[i] = args[i](v, p);
            ArticyScriptFragments::CallMethod(p, methodIndex, values);
        };
    }

    static void Need(const Expr& e, Type t, const std::string& what) {
        if (e.type != t)
            Fail(e.column, std::string("type error: ") + TypeName(e.type) + " " + what + " must be " + TypeName(t));
    }

    Expr Expression() {
        Guard g(depth);
        return Or();
    }

    // Each round moves the left closure into a new one that becomes the left side, so 'a || b ||
    // c' groups as '(a || b) || c'. The type stays bool, so only the function needs replacing.
    Expr Or() {
        Expr l = And();
        while (IsOp("||")) {
            const Token& op = Peek();
            ++pos;
            Expr r = And();
            if (l.type != Type::Bool || r.type != Type::Bool) Fail(op, "'||' needs bools");
            // The right side runs only if the left is false, so 'x.n == 0 || 10 / x.n > 2' does
            // not divide when x.n is 0. Types on both sides are still checked at compile time.
            l.b = [a = std::move(l.b), b = std::move(r.b)](Vars& v, Prov* p) { return a(v, p) || b(v, p); };
        }
        return l;
    }

    Expr And() {
        Expr l = Comparison();
        while (IsOp("&&")) {
            const Token& op = Peek();
            ++pos;
            Expr r = Comparison();
            if (l.type != Type::Bool || r.type != Type::Bool) Fail(op, "'&&' needs bools");
            l.b = [a = std::move(l.b), b = std::move(r.b)](Vars& v, Prov* p) { return a(v, p) && b(v, p); };
        }
        return l;
    }

    // Handles at most one comparison and returns the plain operand if none follows. Equality and
    // ordering share this level, so combining two comparisons needs parentheses, as in '(x.a < 3)
    // == x.b'.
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
        // A fresh result is used because the operands may be ints or strings while a comparison is
        // always bool.
        Expr out;
        out.type = Type::Bool;
        out.column = l.column;
        // Lets one closure serve both operators: for '3 != 4' the operands differ, giving false,
        // and false == eq with eq false gives true.
        const bool eq = o == "==";
        if (o == "==" || o == "!=") {
            if (l.type == Type::Bool)
                out.b = [eq, a = std::move(l.b), b = std::move(r.b)](Vars& v, Prov* p) {
                    return (a(v, p) == b(v, p)) == eq;
                };
            else if (l.type == Type::Int)
                out.b = [eq, a = std::move(l.i), b = std::move(r.i)](Vars& v, Prov* p) {
                    return (a(v, p) == b(v, p)) == eq;
                };
            else
                out.b = [eq, a = std::move(l.s), b = std::move(r.s)](Vars& v, Prov* p) {
                    return (a(v, p) == b(v, p)) == eq;
                };
            return out;
        }
        // Bools and strings can only be tested for equality. From here on the operator is one of
        // the four below, so exactly one of the assignments sets the result.
        if (l.type != Type::Int) Fail(op, "'" + o + "' needs ints");
        auto a = std::move(l.i);
        auto b = std::move(r.i);
        if (o == "<") out.b = [a, b](Vars& v, Prov* p) { return a(v, p) < b(v, p); };
        if (o == "<=") out.b = [a, b](Vars& v, Prov* p) { return a(v, p) <= b(v, p); };
        if (o == ">") out.b = [a, b](Vars& v, Prov* p) { return a(v, p) > b(v, p); };
        if (o == ">=") out.b = [a, b](Vars& v, Prov* p) { return a(v, p) >= b(v, p); };
        return out;
    }

    // Groups from the left, so '10 - 3 - 2' folds to 7 and then 5. A string and an int do not mix:
    // '"n" + 1' is an error, as conversion to text happens only for method arguments.
    Expr Additive() {
        Expr l = Multiplicative();
        while (IsOp("+") || IsOp("-")) {
            const Token& op = Peek();
            const bool plus = op.text == "+";
            ++pos;
            Expr r = Multiplicative();
            if (plus && l.type == Type::String && r.type == Type::String) {
                l.s = [a = std::move(l.s), b = std::move(r.s)](Vars& v, Prov* p) { return a(v, p) + b(v, p); };
                continue;
            }
            if (l.type != Type::Int || r.type != Type::Int)
                Fail(op,
                     std::string("type error: '") + op.text + "' needs " + (plus ? "two ints or two strings" : "ints"));
            const std::int64_t sign = plus ? 1 : -1;
            l.i = [sign, a = std::move(l.i), b = std::move(r.i)](Vars& v, Prov* p) {
                return Wrap(std::int64_t{a(v, p)} + sign * b(v, p));
            };
        }
        return l;
    }

    Expr Multiplicative() {
        Expr l = Unary();
        while (IsOp("*") || IsOp("/") || IsOp("%")) {
            const Token& op = Peek();
            const char o = op.text[0];
            ++pos;
            Expr r = Unary();
            if (l.type != Type::Int || r.type != Type::Int) Fail(op, std::string("type error: '") + o + "' needs ints");
            l.i = [o, a = std::move(l.i), b = std::move(r.i)](Vars& v, Prov* p) -> std::int32_t {
                // Widening to 64 bits keeps the product exact before it is wrapped. It also keeps
                // -2147483648 / -1 defined: the quotient 2147483648 wraps back to -2147483648.
                // Division truncates toward zero and a remainder takes the sign of the left side,
                // so -7 / 2 is -3 and -7 % 2 is -1.
                const std::int64_t x = a(v, p);
                const std::int64_t y = b(v, p);
                if (o == '*') return Wrap(x * y);
                if (y == 0) {
                    LogWarning("[Dialogue] Script divides by zero; the result is 0");
                    return 0;
                }
                return Wrap(o == '/' ? x / y : x % y);
            };
        }
        return l;
    }

    Expr Unary() {
        // Unary calls itself for repeated prefixes without going through Expression, so a long run
        // of '!' needs its own depth count.
        Guard g(depth);
        if (IsOp("!")) {
            const Token& op = Peek();
            ++pos;
            Expr e = Unary();
            if (e.type != Type::Bool) Fail(op, "type error: '!' needs a bool");
            e.b = [f = std::move(e.b)](Vars& v, Prov* p) { return !f(v, p); };
            e.column = op.column;
            return e;
        }
        if (IsOp("-")) {
            const Token& op = Peek();
            ++pos;
            if (Peek().kind == Tok::Int) {  // a negative literal, so -2147483648 is allowed
                const std::int64_t n = -Peek().number;
                ++pos;
                Expr e;
                e.type = Type::Int;
                e.column = op.column;
                const std::int32_t value = static_cast<std::int32_t>(n);
                e.i = [value](Vars&, Prov*) { return value; };
                return e;
            }
            // Reached when no literal follows the minus, as in '-x.n' or '-(2 + 3)'. For '--5' the
            // inner call returns the literal -5 and this branch negates it to 5.
            Expr e = Unary();
            if (e.type != Type::Int) Fail(op, "type error: '-' needs an int");
            e.i = [f = std::move(e.i)](Vars& v, Prov* p) { return Wrap(-std::int64_t{f(v, p)}); };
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
                // Only 2147483648 can fail here, as the lexer has already refused anything larger;
                // with a minus directly before it, Unary takes the number and this check is not
                // reached.
                if (t.number > std::numeric_limits<std::int32_t>::max()) Fail(t, "integer literal too large");
                const std::int32_t value = static_cast<std::int32_t>(t.number);
                ++pos;
                e.type = Type::Int;
                e.i = [value](Vars&, Prov*) { return value; };
                return e;
            }
            case Tok::Str: {
                std::string value = t.text;
                ++pos;
                e.type = Type::String;
                e.s = [value = std::move(value)](Vars&, Prov*) { return value; };
                return e;
            }
            case Tok::Ident: {
                if (t.text == "true" || t.text == "false") {
                    const bool value = t.text == "true";
                    ++pos;
                    e.type = Type::Bool;
                    e.b = [value](Vars&, Prov*) { return value; };
                    return e;
                }
                if (IsOp("(", 1)) {
                    // Method calls exist only as statements, so evaluating an expression never
                    // sets a variable or calls the provider. Telling a known method from an
                    // unknown one only makes the message more precise.
                    if (FindScriptMethod(t.text))
                        Fail(t, "method " + t.text + " returns nothing; it cannot be used in an expression");
                    Fail(t, "unknown method '" + t.text + "'");
                }
                const VariableInfo& info = Variable();
                const int idx = info.index;
                switch (info.type) {
                    case VariableType::Bool:
                        e.type = Type::Bool;
                        e.b = [idx](Vars& v, Prov*) { return v.Store().GetBool(idx); };
                        break;
                    case VariableType::Int:
                        e.type = Type::Int;
                        e.i = [idx](Vars& v, Prov*) { return v.Store().GetInt(idx); };
                        break;
                    case VariableType::String:
                        e.type = Type::String;
                        e.s = [idx](Vars& v, Prov*) { return v.Store().GetString(idx); };
                        break;
                }
                return e;
            }
            case Tok::Op:
                if (t.text == "(") {
                    ++pos;
                    Expr inner = Expression();
                    Expect(")");
                    // The column moves to the opening parenthesis, so a type error about the group
                    // points at its start rather than at its first operand.
                    inner.column = t.column;
                    return inner;
                }
                break;
            default:
                break;
        }
        Fail(t, "expected a value, not '" + Describe(t) + "'");
    }

    // Filled once by the constructor and not changed afterwards, so the Token references the
    // methods hold stay valid while pos moves on.
    std::vector<Token> toks;
    // Used only to look up declarations during compilation. No closure captures it; each receives
    // its variables as a parameter when it runs.
    const Vars& vars;
    std::size_t pos = 0;
    int depth = 0;
};

}  // namespace

ConditionFn CompileCondition(std::string_view text, const ArticyGlobalVariables& variables, ScriptError& error) {
    try {
        // The constructor runs the lexer, so it has to stay inside the try for lexer errors to be
        // reported as well.
        Compiler c(text, variables);
        return c.Condition();
    } catch (const CompileFailure& f) {
        error = {f.column, f.message};
        return {};
    }
}

InstructionFn CompileInstruction(std::string_view text, const ArticyGlobalVariables& variables, ScriptError& error) {
    try {
        Compiler c(text, variables);
        return c.Instruction();
    } catch (const CompileFailure& f) {
        error = {f.column, f.message};
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// 4. ArticyScriptFragments

bool ArticyScriptFragments::AddDeferredCondition(std::int32_t hash, std::string_view text) {
    // The first script with a given hash wins: a hash already compiled or deferred returns false
    // and its text is not replaced. Only a view is stored, so the text must stay alive until the
    // script's first call compiles it.
    return !Conditions.count(hash) && deferredConditions.emplace(hash, text).second;
}

bool ArticyScriptFragments::AddDeferredInstruction(std::int32_t hash, std::string_view text) {
    return !Instructions.count(hash) && deferredInstructions.emplace(hash, text).second;
}

bool ArticyScriptFragments::CallCondition(ArticyGlobalVariables& variables, std::int32_t hash,
                                          IBaseScriptMethodProvider* provider) const {
    auto it = Conditions.find(hash);
    if (it == Conditions.end()) {
        auto d = deferredConditions.find(hash);
        if (d == deferredConditions.end()) return true;
        // First call of a deferred script: its text is compiled and the function moves to the
        // compiled table, so later calls find it directly.
        ScriptError err;
        ConditionFn fn = CompileCondition(d->second, variables, err);
        if (!fn) {
            LogError("[Dialogue] Condition {} does not compile (column {}: {}); it holds", hash, err.column, err.message);
            fn = [](ArticyGlobalVariables&, IBaseScriptMethodProvider*) { return true; };
        }
        deferredConditions.erase(d);
        it = const_cast<ArticyScriptFragments*>(this)->Conditions.emplace(hash, std::move(fn)).first;
    }
    // Refreshed before each run, because the same provider may be used for real play and for
    // forecasts. A hash found in neither table has already returned, leaving the flag as it was.
    if (provider) provider->IsCalledInForecast = variables.Store().IsInShadowState();
    return it->second(variables, provider);
}

void ArticyScriptFragments::CallInstruction(ArticyGlobalVariables& variables, std::int32_t hash,
                                            IBaseScriptMethodProvider* provider) const {
    auto it = Instructions.find(hash);
    if (it == Instructions.end()) {
        auto d = deferredInstructions.find(hash);
        if (d == deferredInstructions.end()) return;
        ScriptError err;
        InstructionFn fn = CompileInstruction(d->second, variables, err);
        // As with conditions, a failed compile is replaced by a function that does nothing, so the
        // error is logged only on the first call.
        if (!fn) {
            LogError("[Dialogue] Instruction {} does not compile (column {}: {}); it does nothing", hash, err.column,
                     err.message);
            fn = [](ArticyGlobalVariables&, IBaseScriptMethodProvider*) {};
        }
        deferredInstructions.erase(d);
        it = const_cast<ArticyScriptFragments*>(this)->Instructions.emplace(hash, std::move(fn)).first;
    }
    if (provider) provider->IsCalledInForecast = variables.Store().IsInShadowState();
    it->second(variables, provider);
}

namespace {
// Compiled scripts carry the base interface, while the methods belong to the derived one, so the
// cast is made for each call. A null provider gives null quietly; only one of the wrong type is
// logged.
IScriptMethodProvider* AsProvider(IBaseScriptMethodProvider* p) {
    if (!p) return nullptr;
    auto* full = dynamic_cast<IScriptMethodProvider*>(p);
    if (!full) LogError("[Dialogue] The script-method provider does not implement IScriptMethodProvider");
    return full;
}
}  // namespace

// These macros define the static forwarding methods, one macro per argument count. The number in
// the macro's name must match the method's declaration and its count in kScriptMethods.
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

void ArticyScriptFragments::CallMethod(IBaseScriptMethodProvider* p, int methodIndex, const std::string* a) {
    // Case numbers are row positions in kScriptMethods: AddToHardCurrency is the seventh row, so
    // it is case 6. Each case reads exactly as many arguments as its row states, and a[1] is
    // touched only for methods with two.
    switch (methodIndex) {
        case 0:
            AnalyticsChoiceMade(p, a[0], a[1]);
            break;
        case 1:
            AnalyticsStepReached(p, a[0]);
            break;
        case 2:
            GroupedConversationFinished(p);
            break;
        case 3:
            SaveGame(p);
            break;
        case 4:
            OpenRating(p);
            break;
        case 5:
            PlayAdFromFlow(p, a[0]);
            break;
        case 6:
            AddToHardCurrency(p, a[0], a[1]);
            break;
        case 7:
            CheckIfRVAvailable(p);
            break;
        case 8:
            AdPresented(p, a[0]);
            break;
        case 9:
            AnalyticsNameChosen(p);
            break;
        case 10:
            UnlockAchievement(p, a[0]);
            break;
        case 11:
            OpenMenuFromFlow(p, a[0]);
            break;
        case 12:
            OpenQuenvoInstagramPage(p);
            break;
        case 13:
            AnalyticsPremiumChoicePresented(p, a[0], a[1]);
            break;
        case 14:
            AnalyticsStoryReached(p, a[0]);
            break;
        case 15:
            OpenStorePage(p, a[0]);
            break;
        case 16:
            SetProfilePicture(p, a[0], a[1]);
            break;
        // Call produces only indexes of existing rows, so a row added to the table without a
        // matching case would end up here and silently do nothing.
        default:
            break;
    }
}

}  // namespace dialogue
