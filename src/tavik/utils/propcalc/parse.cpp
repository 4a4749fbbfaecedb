// Tokens and the recursive-descent parser of the property calculator.
#include "tavik/utils/propcalc/propcalc_p.h"

#include "tavik/core/error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavik::utils::propcalc::detail
{

namespace
{

// Zero and NaN fail both comparisons and come back as x itself, so -0.0 stays -0.0 and NaN stays
// NaN.
double sign(double x)
{
    return x > 0 ? 1.0 : x < 0 ? -1.0 : x;
}
double isnan_(double x)
{
    return std::isnan(x) ? 1.0 : 0.0;
}
double isfinite_(double x)
{
    return std::isfinite(x) ? 1.0 : 0.0;
}
double fmin_(double a, double b)
{
    // NaN wins, as it does for whole arrays elsewhere in the application.
    return std::isnan(a) || std::isnan(b) ? std::nan("") : std::min(a, b);
}
// The NaN test comes first because std::max alone would depend on argument order: std::max(1.0,
// NaN) gives 1.0 but std::max(NaN, 1.0) gives NaN.
double fmax_(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? std::nan("") : std::max(a, b);
}
// A NaN condition compares unequal to 0 and so picks a. Both branches are already computed when
// this runs.
double where_(double c, double a, double b)
{
    return c != 0 ? a : b;
}
// The lower bound is applied first, so the upper one wins when they cross: clip(5, 8, 3) goes 5 to
// 8 to 3. A NaN in x, lo or hi gives NaN.
double clip_(double x, double lo, double hi)
{
    return fmin_(fmax_(x, lo), hi);
}
// nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives 4.
double round_(double x)
{
    return std::nearbyint(x); // halves to even
}

enum class Tok
{
    number,
    name,
    op,
    lparen,
    rparen,
    comma,
    assign,
    separator,
    end,
};

struct Token
{
    Tok kind = Tok::end;
    // The token as written, except that a name in backquotes is held without them.
    std::string text;
    // Set for number tokens only; the other kinds leave it 0.
    double number = 0;
    // Counted from 1 in the script, for error messages.
    int pos = 0;
};

bool name_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool name_char(char c)
{
    return name_start(c) || (c >= '0' && c <= '9');
}
bool digit(char c)
{
    return c >= '0' && c <= '9';
}

/// True for a number written with digits alone that fits int64; its value in `value`.
bool integer_literal(const std::string& text, std::int64_t& value)
{
    // Digits alone are required, so "1.0" and "1e3" are not integers even though their values are
    // whole.
    if (!std::all_of(text.begin(), text.end(), digit))
    {
        return false;
    }
    // Too large a number, such as 9223372036854775808, fails here and leaves `value` untouched;
    // the caller then has only the double.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads the number starting at i and leaves i just past it. The caller has checked that a digit,
// or a dot followed by a digit, stands there.
Token number_token(std::string_view s, std::size_t& i)
{
    const std::size_t start = i;
    while (i < s.size() && digit(s[i]))
    {
        ++i;
    }
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        while (i < s.size() && digit(s[i]))
        {
            ++i;
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        // Looks ahead with j and moves i only once a digit follows, so in "2e+" i stays on the 'e'
        // and the check below refuses the text.
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
        {
            ++j;
        }
        if (j < s.size() && digit(s[j]))
        {
            i = j;
            while (i < s.size() && digit(s[i]))
            {
                ++i;
            }
        }
    }
    const int pos = static_cast<int>(start) + 1;
    // A letter or underscore touching the number is an error, so "3x" is not read as 3 followed by
    // the name x.
    if (i < s.size() && name_char(s[i]))
    {
        fail_at("malformed number '" + std::string(s.substr(start, i + 1 - start)) + "'", pos);
    }
    Token t{Tok::number, std::string(s.substr(start, i - start)), 0, pos};
    if (t.text == ".")
    {
        fail_at("malformed number '.'", pos);
    }
    // A literal beyond the range of a double, such as 1e999, is refused here rather than becoming
    // infinity.
    const auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), t.number);
    if (ec != std::errc() || end != t.text.data() + t.text.size())
    {
        fail_at("number '" + t.text + "' out of range", pos);
    }
    return t;
}

// Turns the whole script into tokens, closed by one end token. The parser indexes tokens without
// bounds checks and relies on that last one to stop it.
std::vector<Token> tokenize(std::string_view s)
{
    static constexpr std::array<std::string_view, 7> two_char{
        "**", "<=", ">=", "==", "!=", "&&", "||"};
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        const int pos = static_cast<int>(i) + 1;
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
        }
        else if (c == '\n' || c == ';')
        {
            // A line break separates statements even inside parentheses, so "(1 +" at the end of a
            // line fails with "expression expected".
            out.push_back({Tok::separator, std::string(1, c), 0, pos});
            ++i;
        }
        else if (digit(c) || (c == '.' && i + 1 < s.size() && digit(s[i + 1])))
        {
            out.push_back(number_token(s, i));
        }
        else if (name_start(c))
        {
            const std::size_t start = i;
            while (i < s.size() && name_char(s[i]))
            {
                ++i;
            }
            out.push_back({Tok::name, std::string(s.substr(start, i - start)), 0, pos});
        }
        else if (c == '`')
        {
            // There is no escape: the next backquote closes the name, and anything but a line
            // break may stand between. The result is an ordinary name token, so one followed by
            // '(' is still read as a function call.
            const std::size_t close = s.find('`', i + 1);
            if (close == std::string_view::npos)
            {
                fail_at("unterminated name in backquotes", pos);
            }
            const std::string_view name = s.substr(i + 1, close - i - 1);
            if (name.empty() || name.find('\n') != std::string_view::npos)
            {
                fail_at("empty or broken name in backquotes", pos);
            }
            out.push_back({Tok::name, std::string(name), 0, pos});
            i = close + 1;
        }
        else if (c == '(' || c == ')' || c == ',')
        {
            out.push_back({c == '('   ? Tok::lparen
                           : c == ')' ? Tok::rparen
                                      : Tok::comma,
                           std::string(1, c), 0, pos});
            ++i;
        }
        else
        {
            // Two-character operators are tried first, otherwise "<=" would split into "<" and an
            // assignment. At the last character substr gives just one, which matches none of them.
            // A lone '&' or '|' ends up as an unexpected character.
            const std::string_view two = s.substr(i, 2);
            if (std::find(two_char.begin(), two_char.end(), two) != two_char.end())
            {
                out.push_back({Tok::op, std::string(two), 0, pos});
                i += 2;
            }
            else if (std::string_view("+-*/%^<>!").find(c) != std::string_view::npos)
            {
                out.push_back({Tok::op, std::string(1, c), 0, pos});
                ++i;
            }
            else if (c == '=')
            {
                out.push_back({Tok::assign, "=", 0, pos});
                ++i;
            }
            else
            {
                fail_at("unexpected character '" + std::string(1, c) + "'", pos);
            }
        }
    }
    // Placed one past the last character, so "expression expected" at the end of the script points
    // there.
    out.push_back({Tok::end, "", 0, static_cast<int>(s.size()) + 1});
    return out;
}

/// Parser of one statement's expression into postfix code. Precedence, low to high:
/// ||, &&, comparisons (not chained), + -, * / %, unary - + !, power (right-associative).
class Parser
{
public:
    // Keeps references only: `at` is the caller's own index, left on the first token the
    // expression did not use, and `st` receives the code and names.
    Parser(const std::vector<Token>& tokens, std::size_t& at, Statement& st, int max_depth)
        : t_(tokens)
        , at_(at)
        , st_(st)
        , max_depth_(max_depth)
    {
    }

    // Also called for parentheses and function arguments, so it stops at a token it cannot use
    // without complaint; the caller checks what follows.
    void expression()
    {
        binary(0);
    }

private:
    const Token& peek() const
    {
        return t_[at_];
    }
    const Token& take()
    {
        return t_[at_++];
    }

    // Appends an instruction and follows how many values the evaluation stack would hold, since
    // the evaluator sizes its buffers from st_.depth. For a + b * 2 the count goes 1, 2, 3, then 2
    // after mul and 1 after add, so the depth is 3.
    void emit(Op op, int pos, int arg = 0, double number = 0)
    {
        st_.code.push_back({op, arg, number, pos});
        switch (op)
        {
        case Op::number:
        case Op::name:
            ++stack_;
            break;
        case Op::neg:
        case Op::not_:
            break;
        case Op::call:
            // A call takes its arguments and leaves one value: three arguments lower the count by
            // 2, one leaves it unchanged.
            stack_ -= functions()[static_cast<std::size_t>(arg)].arity - 1;
            break;
        // The remaining operations are binary: two values in, one out. A new operation with
        // another count needs its own case.
        default:
            --stack_;
        }
        st_.depth = std::max(st_.depth, stack_);
    }

    struct Level
    {
        std::vector<std::pair<std::string_view, Op>> ops;
    };

    // The index is the precedence, lowest first. binary() refers to the comparisons as level 2, so
    // inserting or moving a level means changing that number too.
    static const std::vector<Level>& levels()
    {
        static const std::vector<Level> l{
            {{{"||", Op::or_}}},
            {{{"&&", Op::and_}}},
            {{{"<", Op::lt},
              {"<=", Op::le},
              {">", Op::gt},
              {">=", Op::ge},
              {"==", Op::eq},
              {"!=", Op::ne}}},
            {{{"+", Op::add}, {"-", Op::sub}}},
            {{{"*", Op::mul}, {"/", Op::div}, {"%", Op::mod}}},
        };
        return l;
    }

    // Only looks, without taking the token. Parentheses, commas, separators and the end are of
    // other kinds, so they end the loop in binary().
    std::optional<Op> op_at(std::size_t level) const
    {
        if (peek().kind != Tok::op)
        {
            return std::nullopt;
        }
        for (const auto& [text, op] : levels()[level].ops)
        {
            if (peek().text == text)
            {
                return op;
            }
        }
        return std::nullopt;
    }

    // Bounds the recursion, and so the call stack, for nested signs, powers, parentheses and
    // calls. Each caller lowers depth_ again when done; after a throw the parser is abandoned, so
    // nothing needs restoring.
    void enter(int pos)
    {
        if (++depth_ > max_depth_)
        {
            fail_at("expression nested deeper than " + std::to_string(max_depth_), pos);
        }
    }

    // The loop makes operators of one level left-associative: 10 - 4 - 3 emits 10, 4, sub, 3, sub
    // and gives 3. Long chains do not add to the nesting depth.
    void binary(std::size_t level)
    {
        if (level == levels().size())
        {
            unary();
            return;
        }
        binary(level + 1);
        bool compared = false;
        while (const std::optional<Op> op = op_at(level))
        {
            const int pos = take().pos;
            // a < b < c fails at the second operator, while (a < b) < c passes, because the
            // parentheses start a new binary() with its own flag.
            if (level == 2 && compared)
            {
                fail_at("comparisons cannot be chained", pos);
            }
            compared = true;
            binary(level + 1);
            emit(*op, pos);
        }
    }

    void unary()
    {
        const Token& tok = peek();
        if (tok.kind == Tok::op && (tok.text == "-" || tok.text == "+" || tok.text == "!"))
        {
            const Token op = take();
            enter(op.pos);
            unary();
            // A unary plus emits nothing, though it still counts towards the nesting limit.
            if (op.text != "+")
            {
                emit(op.text == "-" ? Op::neg : Op::not_, op.pos);
            }
            --depth_;
            return;
        }
        // Reached only after the signs, so a power binds tighter: -2^2 emits 2, 2, pow, neg and
        // gives -4.
        power();
    }

    void power()
    {
        primary();
        if (peek().kind == Tok::op && (peek().text == "^" || peek().text == "**"))
        {
            const int pos = take().pos;
            enter(pos);
            // The right side goes through unary(), which permits 2^-1 and, by coming back here,
            // makes 2^3^2 mean 2^(3^2), or 512.
            unary();
            emit(Op::pow, pos);
            --depth_;
        }
    }

    void primary()
    {
        const Token tok = take();
        switch (tok.kind)
        {
        case Tok::number:
            emit(Op::number, tok.pos, 0, tok.number);
            // The exact integer is kept beside the double, which would round 9007199254740993 to
            // 9007199254740992.
            st_.code.back().integer = integer_literal(tok.text, st_.code.back().inumber);
            return;
        case Tok::name:
            // Only a following '(' makes a name a function, so a property called min can still be
            // read as plain min.
            if (peek().kind == Tok::lparen)
            {
                call(tok);
                return;
            }
            // Every occurrence gets its own entry, so A * A has two. The instruction's arg is the
            // index here, and binding makes its slots in the same order.
            st_.names.push_back({tok.text, tok.pos});
            emit(Op::name, tok.pos, static_cast<int>(st_.names.size()) - 1);
            return;
        case Tok::lparen:
            enter(tok.pos);
            expression();
            expect(Tok::rparen, "')'");
            --depth_;
            return;
        case Tok::end:
        case Tok::separator:
            fail_at("expression expected", tok.pos);
        default:
            fail_at("unexpected '" + tok.text + "'", tok.pos);
        }
    }

    void call(const Token& name)
    {
        const auto& table = functions();
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const Function& f)
                                     {
                                         return name.text == f.name;
                                     });
        if (it == table.end())
        {
            fail_at("unknown function '" + name.text + "'", name.pos);
        }
        take(); // (
        enter(name.pos);
        int count = 0;
        // Empty parentheses are let through with a count of 0, so that the arity message below
        // reports them.
        if (peek().kind != Tok::rparen)
        {
            expression();
            ++count;
            while (peek().kind == Tok::comma)
            {
                take();
                expression();
                ++count;
            }
        }
        expect(Tok::rparen, "')'");
        // Must hold before the call is emitted: emit() and the evaluator take the arity from the
        // table, not the number of arguments written.
        if (count != it->arity)
        {
            fail_at("function '" + name.text + "' takes " + std::to_string(it->arity) +
                        " argument(s), not " + std::to_string(count),
                    name.pos);
        }
        // The call is stored as an index into functions(), which the evaluator uses to look it up
        // again.
        emit(Op::call, name.pos, static_cast<int>(it - table.begin()));
        --depth_;
    }

    void expect(Tok kind, const char* what)
    {
        if (peek().kind != kind)
        {
            fail_at(std::string(what) + " expected", peek().pos);
        }
        take();
    }

    const std::vector<Token>& t_;
    std::size_t& at_;
    Statement& st_;
    int max_depth_;
    // Current nesting, not to be confused with Statement::depth, which is the evaluation stack's.
    int depth_ = 0;
    int stack_ = 0;
};

} // namespace

// Never returns; callers such as primary() depend on that, having no other way out after an error.
void fail_at(const std::string& what, int pos)
{
    throw ValueError("property calculator: " + what + " at position " + std::to_string(pos));
}

const std::vector<Function>& functions()
{
    using F1 = double (*)(double);
    using F2 = double (*)(double, double);
    // The function pointer filled in is the one matching the arity, and the casts choose the
    // double overload. An entry that names an IntFn may also run in int64 arithmetic; a call to
    // sqrt, which has none, moves the whole statement to float64.
    static const std::vector<Function> table{
        {"abs", 1, static_cast<F1>(std::fabs), nullptr, nullptr, IntFn::abs},
        {"acos", 1, static_cast<F1>(std::acos), nullptr, nullptr},
        {"asin", 1, static_cast<F1>(std::asin), nullptr, nullptr},
        {"atan", 1, static_cast<F1>(std::atan), nullptr, nullptr},
        {"atan2", 2, nullptr, static_cast<F2>(std::atan2), nullptr},
        {"ceil", 1, static_cast<F1>(std::ceil), nullptr, nullptr, IntFn::identity},
        {"clip", 3, nullptr, nullptr, clip_, IntFn::clip},
        {"cos", 1, static_cast<F1>(std::cos), nullptr, nullptr},
        {"cosh", 1, static_cast<F1>(std::cosh), nullptr, nullptr},
        {"exp", 1, static_cast<F1>(std::exp), nullptr, nullptr},
        {"floor", 1, static_cast<F1>(std::floor), nullptr, nullptr, IntFn::identity},
        {"hypot", 2, nullptr, static_cast<F2>(std::hypot), nullptr},
        {"isfinite", 1, isfinite_, nullptr, nullptr},
        {"isnan", 1, isnan_, nullptr, nullptr},
        {"log", 1, static_cast<F1>(std::log), nullptr, nullptr},
        {"log10", 1, static_cast<F1>(std::log10), nullptr, nullptr},
        {"log2", 1, static_cast<F1>(std::log2), nullptr, nullptr},
        {"max", 2, nullptr, fmax_, nullptr, IntFn::max},
        {"min", 2, nullptr, fmin_, nullptr, IntFn::min},
        {"pow", 2, nullptr, static_cast<F2>(std::pow), nullptr},
        {"round", 1, round_, nullptr, nullptr, IntFn::identity},
        {"sign", 1, sign, nullptr, nullptr, IntFn::sign},
        {"sin", 1, static_cast<F1>(std::sin), nullptr, nullptr},
        {"sinh", 1, static_cast<F1>(std::sinh), nullptr, nullptr},
        {"sqrt", 1, static_cast<F1>(std::sqrt), nullptr, nullptr},
        {"tan", 1, static_cast<F1>(std::tan), nullptr, nullptr},
        {"tanh", 1, static_cast<F1>(std::tanh), nullptr, nullptr},
        {"trunc", 1, static_cast<F1>(std::trunc), nullptr, nullptr, IntFn::identity},
        {"where", 3, nullptr, nullptr, where_, IntFn::where},
    };
    return table;
}

std::vector<Statement> parse(std::string_view script, const Limits& limits)
{
    if (script.size() > limits.max_length)
    {
        throw ValueError("property calculator: the text has " + std::to_string(script.size()) +
                         " characters, more than " + std::to_string(limits.max_length));
    }
    // The whole script is tokenized before any statement is parsed, so a bad character in the last
    // line is reported ahead of a syntax error in the first.
    const std::vector<Token> tokens = tokenize(script);
    std::vector<Statement> out;
    std::size_t at = 0;
    while (tokens[at].kind != Tok::end)
    {
        if (tokens[at].kind == Tok::separator)
        {
            ++at;
            continue;
        }
        // Checked only when another statement really begins, so blank lines and trailing
        // separators do not count.
        if (out.size() == limits.max_statements)
        {
            fail_at("more than " + std::to_string(limits.max_statements) + " statements",
                    tokens[at].pos);
        }
        Statement st;
        // Reading one token ahead stays in range, because a name is never the last token.
        if (tokens[at].kind == Tok::name && tokens[at + 1].kind == Tok::assign)
        {
            st.target = NameRef{tokens[at].text, tokens[at].pos};
            at += 2;
        }
        // A new parser per statement starts nesting and stack counts from 0, and moves `at` on
        // through its reference.
        Parser(tokens, at, st, limits.max_depth).expression();
        // Catches what the expression left over: "a b" gives "unexpected 'b'", while "a + 1 = 2"
        // and "a = b = 1" stop at an '=' and get the assignment message.
        if (tokens[at].kind != Tok::separator && tokens[at].kind != Tok::end)
        {
            fail_at(tokens[at].kind == Tok::assign ? "only a name can be assigned"
                                                   : "unexpected '" + tokens[at].text + "'",
                    tokens[at].pos);
        }
        out.push_back(std::move(st));
    }
    return out;
}

} // namespace tavik::utils::propcalc::detail
