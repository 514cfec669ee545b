/*
 * Turns Lua 4.0 source into text for the Lua 5.1 compiler. A lexer first cuts the whole source
 * into tokens that carry the blanks and comments before them; a recursive-descent parser then
 * walks the tokens once and returns the new text piece by piece, without building a tree. The
 * changes concern truth values, upvalues, table loops, long strings and the names true and false;
 * other tokens largely go out as they came. Syntax errors travel as exceptions to the entry point,
 * which turns them into a message.
 */
#include "base/lua_rewrite.h"

#include <cstdint>
#include <cstring>
#include <vector>

const char *const LUA4_TRUE_NAME = "__lua4_true";
const char *const LUA4_FALSE_NAME = "__lua4_false";

namespace {

// Deep enough for any hand-written script, shallow enough for the C++ stack under sanitizers;
// 5.1's own parser stops at 200 levels as well.
constexpr int kMaxDepth = 200;
// Put before the name of a copied upvalue, so that the copy does not hide a variable of the plain
// name inside the function.
const char *const kUpPrefix = "__u4_";

enum TokKind { T_EOF, T_NAME, T_NUMBER, T_STRING, T_OP, T_KEYWORD };

const char *const kKeywords[] = {"and",   "break", "do",     "else",   "elseif", "end",  "for",
                                 "function", "if", "in",     "local",  "nil",    "not",  "or",
                                 "repeat", "return", "then", "until",  "while"};

// Up to eight bytes of a keyword or operator in one number, for cheap comparisons.
constexpr uint64_t Pack(const char *s) {
    // The first character lands in the lowest byte: "do" becomes 0x6F64 and "==" becomes 0x3D3D.
    // Eight bytes hold the longest keyword, "function", whole.
    uint64_t v = 0;
    for (int i = 0; i < 8 && s[i]; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return v;
}

// Trivia is written before the text, so a line comment in it is closed by its line feed before the
// token follows. The raw spelling stays beside the text because true and false are renamed, yet as
// table keys they need their source form.
struct Token {
    TokKind kind = T_EOF;
    uint64_t code = 0; // Pack (raw) for keywords and operators
    std::string trivia; // blanks and comments before the token, already safe for 5.1
    std::string text;   // the token as it is written out
    std::string raw;    // names, keywords and operators as in the source
    int line = 1;
};

bool IsKeyword(const std::string &s) {
    // Pack stops at eight bytes, so without this test "functions" would equal "function".
    if (s.size() > 8)
        return false;
    uint64_t code = Pack(s.c_str());
    for (const char *k : kKeywords)
        if (code == Pack(k))
            return true;
    return false;
}

// Thrown by the lexer and the parser alike and caught in lua4_RewriteSource, so the functions
// between them need not pass errors along.
struct SyntaxError {
    int line;
    std::string msg;
};

bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(unsigned char c) { return IsAlpha(c) || IsDigit(c); }

class Lexer {
public:
    Lexer(const char *p, size_t n) : m_p(p), m_end(p + n) {}

    // The list ends in one T_EOF token, which carries the trivia after the last real token. The
    // parser relies on it as a stop that it does not step over.
    void Run(std::vector<Token> &out) {
        for (;;) {
            Token t;
            ReadTrivia(t.trivia);
            t.line = m_line;
            if (m_p >= m_end) {
                t.kind = T_EOF;
                out.push_back(std::move(t));
                return;
            }
            ReadToken(t);
            out.push_back(std::move(t));
        }
    }

private:
    const char *m_p;
    const char *m_end;
    int m_line = 1;

    [[noreturn]] void Fail(const char *msg) { throw SyntaxError{m_line, msg}; }

    void ReadTrivia(std::string &out) {
        while (m_p < m_end) {
            unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '\n') {
                ++m_line;
                out += '\n';
                ++m_p;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
                out += static_cast<char>(c);
                ++m_p;
            } else if (c == '-' && m_p + 1 < m_end && m_p[1] == '-') {
                // 4.0 knows line comments only; 5.1 would open a block comment at "--[".
                out += "--";
                m_p += 2;
                // The extra blank turns "--[[ x" into "-- [[ x", an ordinary line comment for 5.1.
                if (m_p < m_end && *m_p == '[')
                    out += ' ';
                // The line feed itself is left for the outer loop, which counts it.
                while (m_p < m_end && *m_p != '\n') {
                    // 5.1 ends a comment at a lone carriage return; 4.0 does not.
                    if (*m_p == '\r' && !(m_p + 1 < m_end && m_p[1] == '\n'))
                        out += ' ';
                    else
                        out += *m_p;
                    ++m_p;
                }
            } else {
                return;
            }
        }
    }

    void ReadToken(Token &t) {
        unsigned char c = static_cast<unsigned char>(*m_p);
        if (IsAlpha(c)) {
            const char *s = m_p;
            while (m_p < m_end && IsAlnum(static_cast<unsigned char>(*m_p)))
                ++m_p;
            t.raw.assign(s, m_p);
            if (IsKeyword(t.raw)) {
                t.kind = T_KEYWORD;
                t.text = t.raw;
                t.code = Pack(t.raw.c_str());
            } else {
                t.kind = T_NAME;
                // In 4.0 these two are ordinary variable names, in 5.1 they are keywords, so as
                // variables they go out under names that 5.1 accepts.
                if (t.raw.size() == 4 && t.raw == "true")
                    t.text = LUA4_TRUE_NAME;
                else if (t.raw.size() == 5 && t.raw == "false")
                    t.text = LUA4_FALSE_NAME;
                else
                    t.text = t.raw;
            }
            return;
        }
        // Numbers are tried before operators so that ".5" is not cut into a dot and a 5; ".."
        // fails this test and goes on to the operator table.
        if (IsDigit(c) || (c == '.' && m_p + 1 < m_end && IsDigit(static_cast<unsigned char>(m_p[1])))) {
            ReadNumber(t);
            return;
        }
        if (c == '"' || c == '\'') {
            ReadShortString(t);
            return;
        }
        if (c == '[' && m_p + 1 < m_end && m_p[1] == '[') {
            ReadLongString(t);
            return;
        }
        // Order matters: "..." has to be tried before "..", which would otherwise match its first
        // two dots.
        static const char *const kLong[] = {"...", "..", "==", "~=", "<=", ">="};
        for (const char *op : kLong) {
            size_t n = std::strlen(op);
            if (static_cast<size_t>(m_end - m_p) >= n && std::memcmp(m_p, op, n) == 0) {
                t.kind = T_OP;
                t.raw = op;
                t.text = op;
                t.code = Pack(op);
                m_p += n;
                return;
            }
        }
        // No '#' (length) and no '%' operator in 4.0: '%' only opens an upvalue.
        if (std::strchr("+-*/^<>=(){}[];:,.%", c) && c != 0) {
            // strchr also finds the string's own terminator, so the test c != 0 keeps a zero byte
            // from passing as an operator.
            t.kind = T_OP;
            t.raw.assign(1, static_cast<char>(c));
            t.text = t.raw;
            // Equal to Pack of the one-character string, so IsOp and the '=' test in Constructor
            // compare the same code.
            t.code = c;
            ++m_p;
            return;
        }
        Fail("unexpected symbol");
    }

    void ReadNumber(Token &t) {
        const char *s = m_p;
        while (m_p < m_end && IsDigit(static_cast<unsigned char>(*m_p)))
            ++m_p;
        // A dot directly followed by another is not a decimal point. In "1..2" the last loop then
        // takes the dots and the 2, so the token goes out whole and 5.1 reports it as malformed.
        if (m_p < m_end && *m_p == '.' && !(m_p + 1 < m_end && m_p[1] == '.')) {
            ++m_p;
            while (m_p < m_end && IsDigit(static_cast<unsigned char>(*m_p)))
                ++m_p;
        }
        // A sign belongs to the number only right after the exponent letter: "3e+5" is one token,
        // "3+5" is three.
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
        }
        // Whatever letters follow go along, so that 5.1 reports the malformed number.
        while (m_p < m_end && (IsAlnum(static_cast<unsigned char>(*m_p)) || *m_p == '.'))
            ++m_p;
        t.kind = T_NUMBER;
        t.text.assign(s, m_p);
    }

    void ReadShortString(Token &t) {
        char q = *m_p++;
        t.kind = T_STRING;
        t.text += q;
        for (;;) {
            if (m_p >= m_end)
                Fail("unfinished string");
            char c = *m_p;
            if (c == q) {
                t.text += c;
                ++m_p;
                return;
            }
            if (c == '\n')
                Fail("unfinished string");
            // Taking the escaped byte together with its backslash keeps an escaped quote from
            // ending the string. Apart from a carriage return, the escape is copied as it is for
            // 5.1 to decode.
            if (c == '\\') {
                t.text += c;
                ++m_p;
                if (m_p >= m_end)
                    Fail("unfinished string");
                char e = *m_p++;
                if (e == '\r') {
                    t.text += "013"; // 4.0 keeps the byte; 5.1 would read a line break
                } else {
                    if (e == '\n')
                        ++m_line;
                    t.text += e;
                }
                continue;
            }
            if (c == '\r')
                t.text += "\\013"; // 5.1 refuses a raw carriage return inside a string
            else
                t.text += c;
            ++m_p;
        }
    }

    // 4.0 nests [[ ]] and keeps every byte but a first line feed; 5.1 refuses the nesting and turns
    // line ends into '\n'. The content goes out as a quoted string, one source line per line.
    void ReadLongString(Token &t) {
        m_p += 2;
        if (m_p < m_end && *m_p == '\n') {
            ++m_line;
            ++m_p;
        }
        t.kind = T_STRING;
        t.text = "\"";
        // Counts open pairs: [[a[[b]]c]] goes to 2 at the inner pair, back to 1 after it, and ends
        // at 0 with the content a[[b]]c.
        int depth = 1;
        for (;;) {
            if (m_p >= m_end)
                Fail("unfinished long string");
            char c = *m_p;
            if (c == '[' && m_p + 1 < m_end && m_p[1] == '[') {
                ++depth;
                t.text += "[[";
                m_p += 2;
            } else if (c == ']' && m_p + 1 < m_end && m_p[1] == ']') {
                m_p += 2;
                if (--depth == 0)
                    break;
                t.text += "]]";
            } else {
                ++m_p;
                // These bytes would break or change a quoted string if copied raw. A line feed
                // becomes a backslash and a real line feed, so the output breaks its line there
                // too; the numeric escapes use all three digits so that a digit after them cannot
                // join in.
                switch (c) {
                case '\n':
                    ++m_line;
                    t.text += "\\\n";
                    break;
                case '\r':
                    t.text += "\\013";
                    break;
                case '\0':
                    t.text += "\\000";
                    break;
                case '\\':
                    t.text += "\\\\";
                    break;
                case '"':
                    t.text += "\\\"";
                    break;
                default:
                    t.text += c;
                }
            }
        }
        t.text += '"';
    }
};

// An expression as written out. `boolean`: the text may yield a 5.1 boolean, which is right where
// only truth matters; Value() turns it into 4.0's 1 or nil.
struct Expr {
    std::string text;
    // Wrapping is put off until a value is needed, so that tests and the operand of not can use
    // the bare comparison.
    bool boolean = false;
};

std::string Value(const Expr &e) {
    if (!e.boolean)
        return e.text;
    // x = a < b goes out as x =(( a < b) and 1 or nil), the blank before a moving inside with it.
    // The outer parentheses keep this and/or from mixing with operators around it.
    return "((" + e.text + ") and 1 or nil)";
}

// An operator is taken while its left priority exceeds the current limit, and its right operand is
// parsed with the right priority as the limit. Equal numbers group to the left: in a - b - c the
// right operand stops at 6 <= 6. A lower right number groups to the right: in a .. b .. c the
// second operator has 5 > 4 and joins the right operand.
struct BinOp {
    const char *op;
    int left;
    int right;
    int kind; // 0 arithmetic/concat, 1 comparison, 2 and/or
};

// No parentheses are added for grouping, so 5.1 groups the text by its own priorities. This table
// has to agree with them, or Value() would wrap the wrong stretch of text.
const BinOp kBinOps[] = {
    {"or", 1, 1, 2},  {"and", 2, 2, 2}, {"<", 3, 3, 1}, {">", 3, 3, 1}, {"<=", 3, 3, 1}, {">=", 3, 3, 1},
    {"~=", 3, 3, 1},  {"==", 3, 3, 1},  {"..", 5, 4, 0}, {"+", 6, 6, 0}, {"-", 6, 6, 0},  {"*", 7, 7, 0},
    {"/", 7, 7, 0},   {"^", 10, 9, 0},
};
// Above * and / but below ^, so -x^2 negates the power, while -x*y negates x first.
constexpr int kUnaryPriority = 8;

// One per function being parsed, the innermost last. A %name is recorded in the innermost, and
// Body reads the list when that function ends.
struct FuncCtx {
    std::vector<std::string> ups; // upvalue names in first-use order
};

// Parsing methods consume the tokens of their construct and return its rewritten text. The token
// list has to outlive the parser and stay unchanged, since the methods hold references into it.
class Parser {
public:
    explicit Parser(std::vector<Token> &toks) : m_t(toks) {}

    std::string Chunk() {
        std::string out = Block();
        // A block also stops at else, elseif, end and until; at the top level nothing has opened
        // them, so anything but the end of the source is an error.
        if (Cur().kind != T_EOF)
            Fail("'<eof>' expected");
        out += Cur().trivia;
        return out;
    }

private:
    std::vector<Token> &m_t;
    size_t m_pos = 0;
    int m_depth = 0;
    std::vector<FuncCtx> m_funcs;

    // Counts recursion for as long as the object lives. A nested do costs two levels, one for the
    // statement and one for its block, so 99 of them fit inside the chunk's own block and the
    // 100th is refused.
    struct Level {
        Parser &p;
        explicit Level(Parser &pp) : p(pp) {
            if (++p.m_depth > kMaxDepth)
                p.Fail("chunk has too many syntax levels");
        }
        ~Level() { --p.m_depth; }
    };

    const Token &Cur() const { return m_t[m_pos]; }
    // Looking past the end yields the final T_EOF token instead of reading outside the list.
    const Token &Peek(size_t k) const { return m_t[m_pos + k < m_t.size() ? m_pos + k : m_t.size() - 1]; }
    bool IsOp(const char *s) const { return Cur().kind == T_OP && Cur().code == Pack(s); }
    bool IsKw(const char *s) const { return Cur().kind == T_KEYWORD && Cur().code == Pack(s); }

    [[noreturn]] void Fail(const char *msg) { throw SyntaxError{Cur().line, msg}; }

    std::string Take() {
        const Token &t = Cur();
        std::string s = t.trivia + t.text;
        // The end token is never passed, so Cur() stays valid after any Take().
        if (m_pos + 1 < m_t.size())
            ++m_pos;
        return s;
    }
    std::string ExpectOp(const char *s) {
        if (!IsOp(s))
            Fail("unexpected symbol");
        return Take();
    }
    std::string ExpectKw(const char *s) {
        if (!IsKw(s))
            Fail("unexpected symbol");
        return Take();
    }
    const Token &ExpectName() {
        if (Cur().kind != T_NAME)
            Fail("<name> expected");
        const Token &t = Cur();
        // No end check is needed: this token is a name, and the list ends in T_EOF.
        ++m_pos;
        return t;
    }

    bool BlockFollow() const {
        if (Cur().kind == T_EOF)
            return true;
        return IsKw("else") || IsKw("elseif") || IsKw("end") || IsKw("until");
    }

    std::string Block() {
        Level lv(*this);
        std::string out;
        // That return and break come last in a block is not checked here; the text keeps their
        // place and 5.1 makes that check.
        while (!BlockFollow()) {
            if (IsOp(";")) {
                out += Take();
                continue;
            }
            out += Statement();
        }
        return out;
    }

    // A condition may keep the bare 5.1 boolean, since if, while and until test truth alone.
    // ValueExpr wraps it, because its result can be stored, passed on or compared.
    std::string CondExpr() { return SubExpr(0, true).text; }
    std::string ValueExpr() { return Value(SubExpr(0, false)); }

    std::string ExprList() {
        std::string out = ValueExpr();
        while (IsOp(",")) {
            out += Take();
            out += ValueExpr();
        }
        return out;
    }

    std::string Statement() {
        Level lv(*this);
        std::string out;
        if (IsKw("if")) {
            out += Take();
            out += CondExpr();
            out += ExpectKw("then");
            out += Block();
            while (IsKw("elseif")) {
                out += Take();
                out += CondExpr();
                out += ExpectKw("then");
                out += Block();
            }
            if (IsKw("else")) {
                out += Take();
                out += Block();
            }
            out += ExpectKw("end");
        } else if (IsKw("while")) {
            out += Take();
            out += CondExpr();
            out += ExpectKw("do");
            out += Block();
            out += ExpectKw("end");
        } else if (IsKw("do")) {
            out += Take();
            out += Block();
            out += ExpectKw("end");
        } else if (IsKw("for")) {
            out += Take();
            const Token &n = ExpectName();
            out += n.trivia + n.text;
            if (IsOp("=")) {
                out += Take();
                out += ValueExpr();
                out += ExpectOp(",");
                out += ValueExpr();
                if (IsOp(",")) {
                    out += Take();
                    out += ValueExpr();
                }
            } else {
                if (IsOp(",")) {
                    out += Take();
                    const Token &n2 = ExpectName();
                    out += n2.trivia + n2.text;
                }
                // 4.0 walks the table itself; 5.1 wants the iterator.
                out += ExpectKw("in");
                // for k, v in t do goes out as for k, v in next, t do; the blank before t comes
                // from its own trivia.
                out += " next,";
                out += ValueExpr();
            }
            out += ExpectKw("do");
            out += Block();
            out += ExpectKw("end");
        } else if (IsKw("repeat")) {
            out += Take();
            out += Block();
            out += ExpectKw("until");
            out += CondExpr();
        } else if (IsKw("function")) {
            out += FunctionStatement();
        } else if (IsKw("local")) {
            out += Take();
            const Token &n = ExpectName();
            out += n.trivia + n.text;
            while (IsOp(",")) {
                out += Take();
                const Token &m = ExpectName();
                out += m.trivia + m.text;
            }
            if (IsOp("=")) {
                out += Take();
                out += ExprList();
            }
        } else if (IsKw("return")) {
            out += Take();
            if (!BlockFollow() && !IsOp(";"))
                out += ExprList();
        } else if (IsKw("break")) {
            out += Take();
        } else {
            // An assignment and a call begin the same way, so the expression is read first and the
            // next token decides. Whether it is a valid target or statement is left to 5.1.
            Expr e = SuffixedExpr();
            out += e.text;
            if (IsOp("=") || IsOp(",")) {
                while (IsOp(",")) {
                    out += Take();
                    out += SuffixedExpr().text;
                }
                out += ExpectOp("=");
                out += ExprList();
            }
        }
        return out;
    }

    // Collects two spellings of the name: one that keeps the colon, for an ordinary function
    // statement, and one with dots only, for the assignment that Body writes when upvalues are
    // used, where a colon cannot stand. The keyword is dropped here because Body writes it itself.
    std::string FunctionStatement() {
        std::string trivia = Cur().trivia;
        Take();
        const Token &n = ExpectName();
        std::string name = n.trivia + n.text;
        std::string target = name;
        bool method = false;
        while (IsOp(".") || IsOp(":")) {
            bool colon = IsOp(":");
            std::string sepTrivia = Cur().trivia;
            Take();
            const Token &m = ExpectName();
            name += sepTrivia + (colon ? ":" : ".") + m.trivia + m.text;
            target += sepTrivia + "." + m.trivia + m.text;
            if (colon) {
                method = true;
                break;
            }
        }
        return trivia + Body(name, target, method);
    }

    // The function from its parameter list on. `name` empty: an anonymous function expression.
    std::string Body(const std::string &name, const std::string &target, bool method) {
        Level lv(*this);
        // Pushed before the parameters and popped after the body, so that a %name inside lands in
        // this function's list and nested functions keep lists of their own.
        m_funcs.emplace_back();
        std::string open = ExpectOp("(");
        std::string params;
        bool any = false;
        if (!IsOp(")")) {
            for (;;) {
                if (IsOp("...")) {
                    params += Take();
                    any = true;
                    break;
                }
                const Token &p = ExpectName();
                params += p.trivia + p.text;
                any = true;
                if (!IsOp(","))
                    break;
                params += Take();
            }
        }
        std::string close = ExpectOp(")");
        std::string body = Block();
        std::string end = ExpectKw("end");
        // Moved out before the pop destroys the context that owns them.
        std::vector<std::string> ups = std::move(m_funcs.back().ups);
        m_funcs.pop_back();

        if (ups.empty())
            return "function" + (name.empty() ? std::string() : name) + open + params + close + body + end;

        // 4.0 copies each %name when the closure is made: an outer function receives the values
        // and returns the real one.
        std::string formals, actuals;
        for (size_t i = 0; i < ups.size(); ++i) {
            if (i) {
                formals += ",";
                actuals += ",";
            }
            formals += kUpPrefix + ups[i];
            // The argument is the plain name, evaluated where the closure is made and so in the
            // enclosing scope; the prefixed name exists inside the wrapper only.
            actuals += ups[i];
        }
        // function f(x) return x + %k end goes out as f =(function(__u4_k) return function(x)
        // return x + __u4_k end end)(k). A later assignment to k does not reach the copy.
        std::string fn = "(function(" + formals + ") return function" + open;
        // The assignment form has no colon to supply self, so it is written out as the first
        // parameter; the comma is needed only when others follow.
        if (method)
            fn += any ? "self," : "self";
        fn += params + close + body + end + " end)(" + actuals + ")";
        if (name.empty())
            return fn;
        return target + " =" + fn;
    }

    std::string UpvalueRef(const std::string &name) {
        if (m_funcs.empty())
            return name; // the main chunk has no enclosing function
        // A name used several times in one function is listed once, so the wrapper gets one
        // parameter for it.
        std::vector<std::string> &ups = m_funcs.back().ups;
        bool found = false;
        for (const std::string &u : ups)
            if (u == name)
                found = true;
        if (!found)
            ups.push_back(name);
        return kUpPrefix + name;
    }

    Expr PrimaryExpr() {
        Expr e;
        if (Cur().kind == T_NAME) {
            e.text = Take();
        } else if (IsOp("%")) {
            std::string trivia = Cur().trivia;
            Take();
            const Token &n = ExpectName();
            e.text = trivia + n.trivia + UpvalueRef(n.text);
        } else if (IsOp("(")) {
            std::string open = Take();
            // The content is not wrapped inside the parentheses; its flag is handed outward, so (a
            // < b) stays bare in a test and is wrapped once where a value is needed.
            Expr in = SubExpr(0, false);
            e.text = open + in.text + ExpectOp(")");
            e.boolean = in.boolean;
        } else {
            Fail("unexpected symbol");
        }
        return e;
    }

    // As keys, true and false are the strings of those names: t.true goes out as t["true"] and
    // {true = 1} as {["true"] = 1}. The renamed variable text would address another key.
    static std::string FieldKey(const Token &n) {
        if (n.raw == "true" || n.raw == "false")
            return "[\"" + n.raw + "\"]";
        return n.text;
    }

    Expr SuffixedExpr() {
        Level lv(*this);
        Expr e = PrimaryExpr();
        for (;;) {
            if (IsOp(".")) {
                std::string trivia = Cur().trivia;
                Take();
                const Token &n = ExpectName();
                if (n.raw == "true" || n.raw == "false")
                    e.text += trivia + n.trivia + FieldKey(n);
                else
                    e.text += trivia + "." + n.trivia + n.text;
            } else if (IsOp("[")) {
                e.text += Take();
                e.text += ValueExpr();
                e.text += ExpectOp("]");
            } else if (IsOp(":")) {
                e.text += Take();
                const Token &n = ExpectName();
                e.text += n.trivia + n.text;
                e.text += CallArgs();
            } else if (IsOp("(") || IsOp("{") || Cur().kind == T_STRING) {
                e.text += CallArgs();
            } else {
                break;
            }
            // The result of an index or a call is taken as a 4.0 value already, whatever the
            // expression before the suffix was.
            e.boolean = false;
        }
        return e;
    }

    std::string CallArgs() {
        if (Cur().kind == T_STRING)
            return Take();
        if (IsOp("{"))
            return Constructor();
        // 5.1 refuses a call whose '(' starts a new line; the line break moves inside the parentheses.
        std::string trivia = Cur().trivia;
        // The returned text is dropped because its trivia has to move: an f, a line break and (x)
        // become f(, the line break and x).
        ExpectOp("(");
        std::string out = "(" + trivia;
        if (!IsOp(")"))
            out += ExprList();
        out += ExpectOp(")");
        return out;
    }

    std::string Constructor() {
        Level lv(*this);
        std::string out = ExpectOp("{");
        while (!IsOp("}")) {
            if (IsOp("[")) {
                out += Take();
                out += ValueExpr();
                out += ExpectOp("]");
                out += ExpectOp("=");
                out += ValueExpr();
            } else if (Cur().kind == T_NAME && Peek(1).kind == T_OP && Peek(1).code == '=') {
                // One token of look-ahead tells {x = 1} from {x} and {x == 1}, since "==" is a
                // token of its own with a different code.
                const Token &n = ExpectName();
                out += n.trivia + FieldKey(n);
                out += Take();
                out += ValueExpr();
            } else {
                out += ValueExpr();
            }
            // A separator may stand right before the closing brace, as the loop test then ends the
            // list. Without a separator the brace has to come next.
            if (IsOp(",") || IsOp(";"))
                out += Take();
            else
                break;
        }
        out += ExpectOp("}");
        return out;
    }

    Expr SimpleExpr() {
        Expr e;
        if (Cur().kind == T_NUMBER || Cur().kind == T_STRING || IsKw("nil") || IsOp("...")) {
            e.text = Take();
        } else if (IsKw("function")) {
            std::string trivia = Cur().trivia;
            Take();
            e.text = trivia + Body(std::string(), std::string(), false);
        } else if (IsOp("{")) {
            e.text = Constructor();
        } else {
            e = SuffixedExpr();
        }
        return e;
    }

    const BinOp *CurBinOp() const {
        const Token &t = Cur();
        if (t.kind != T_OP && t.kind != T_KEYWORD)
            return nullptr;
        for (const BinOp &b : kBinOps)
            if (t.code == Pack(b.op))
                return &b;
        return nullptr;
    }

    // cond: only the truth of the result matters (a test of if, while or until, or under `not`).
    Expr SubExpr(int limit, bool cond) {
        Level lv(*this);
        Expr e;
        if (IsKw("not")) {
            std::string t = Take();
            // not looks at truth alone, so its operand may stay a bare 5.1 boolean; the result is
            // one as well and gets the flag.
            Expr o = SubExpr(kUnaryPriority, true);
            e.text = t + o.text;
            e.boolean = true;
        } else if (IsOp("-")) {
            std::string t = Take();
            e.text = t + Value(SubExpr(kUnaryPriority, false));
        } else {
            e = SimpleExpr();
        }
        for (;;) {
            const BinOp *b = CurBinOp();
            if (!b || b->left <= limit)
                break;
            std::string t = Take();
            if (b->kind == 2) {
                Expr r = SubExpr(b->right, cond);
                if (cond) {
                    e.text = e.text + t + r.text;
                    e.boolean = true;
                } else {
                    // Here and/or hands on one of its operands, so both are made 4.0 values first:
                    // x = a < b or c becomes x =(( a < b) and 1 or nil) or c. The whole then needs
                    // no wrapping.
                    e.text = Value(e) + t + Value(r);
                    e.boolean = false;
                }
            } else {
                Expr r = SubExpr(b->right, false);
                e.text = Value(e) + t + Value(r);
                // A comparison yields a 5.1 boolean and gets the flag; in a == b == c the first
                // result is therefore wrapped before the second comparison sees it.
                e.boolean = b->kind == 1;
            }
        }
        return e;
    }
};

} // namespace

bool lua4_RewriteSource(const char *pSrc, size_t nLen, const char *pChunkName, std::string &out, std::string &err) {
    out.clear();
    err.clear();
    const char *name = pChunkName ? pChunkName : "?";
    try {
        std::vector<Token> toks;
        // A rough guess of one token per four bytes, plus 16, to spare regrowth: 400 bytes reserve
        // room for 116 tokens.
        toks.reserve(nLen / 4 + 16);
        // The lexer runs to the end before parsing begins, so a bad token late in the source is
        // reported ahead of an earlier grammar error. A null source counts as an empty one.
        Lexer(pSrc ? pSrc : "", pSrc ? nLen : 0).Run(toks);
        Parser p(toks);
        out = p.Chunk();
        return true;
    } catch (const SyntaxError &e) {
        // After a failure the output is empty and err holds name, line and message, such as
        // a.lua:3: '<eof>' expected.
        out.clear();
        err = std::string(name) + ":" + std::to_string(e.line) + ": " + e.msg;
        return false;
    } catch (const std::bad_alloc &) {
        out.clear();
        err = std::string(name) + ": not enough memory";
        return false;
    }
}
