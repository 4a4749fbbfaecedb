// What the hub's openers share: the receivers that hand a form's values to a worker of the hub
// or a slot of the tree, texts turned into std::string where the receiver takes one.
#pragma once

#include "tavik/dialogs/hostforms.h"
#include "tavik/gui/slotguard.h"
#include "tavik/widgets/formkit.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace tavik::utils::sprigs::detail
{

using widgets::formkit::receive_guarded;

/// A form's text as the workers take it.
inline std::string text(const QString& value)
{
    return value.toStdString();
}

/// A form's value as the receiver parameter `Param` takes it: a text as std::string where the
/// parameter is one, anything else as it is.
template <class Param, class Value>
decltype(auto) receiver_arg(const Value& value)
{
    if constexpr (std::is_same_v<std::decay_t<Param>, std::string> &&
                  std::is_same_v<Value, QString>)
    {
        return text(value);
    }
    else
    {
        return (value);
    }
}

/// The payload value a receiver parameter is filled from: a QString for a std::string.
template <class Param>
using payload_value_t = std::conditional_t<std::is_same_v<std::decay_t<Param>, std::string>,
                                           QString, std::decay_t<Param>>;

/// The receiver of a host form that unpacks the payload into the parameters of
/// `target->*method` (TypeError when the count or a type differs) and calls it.
template <class Target, class... Params>
std::function<void(const dialogs::hostforms::Payload&)> relay(Target* target,
                                                              void (Target::*method)(Params...))
{
    return [target, method](const dialogs::hostforms::Payload& payload)
    {
        std::apply(
            [&](const auto&... values)
            {
                (target->*method)(receiver_arg<Params>(values)...);
            },
            dialogs::hostforms::unpack<payload_value_t<Params>...>(payload));
    };
}

/// Prepares a host form with the object of the tree's right-clicked item.
inline void grab_right_clicked(dialogs::hostforms::HostForm& form)
{
    form.grab_object_rc();
}

/// Builds `Form` with the tree as parent, connects `signal` to `target->*method` (guarded by
/// `receive_guarded`, texts handed over as std::string where the method takes one) with `context`
/// as receiver, and shows the form modeless.
template <class Form, class... Args, class Target, class... Params>
void show_form(gui::objtree::ObjectTree* tree, QObject* context, void (Form::*signal)(Args...),
               const char* what, Target* target, void (Target::*method)(Params...))
{
    static_assert(sizeof...(Args) == sizeof...(Params));
    auto* form = new Form(tree);
    QObject::connect(form, signal, context,
                     [form, what, target, method](std::decay_t<Args>... args)
                     {
                         receive_guarded(form, what,
                                         [&]
                                         {
                                             (target->*method)(receiver_arg<Params>(args)...);
                                         });
                     });
    form->show();
}

} // namespace tavik::utils::sprigs::detail
