#!/usr/bin/env python3
"""Writes the WPCodable classes of one wire schema (a proto2 file).

    wire_schema.py SCHEMA.proto OUT.h OUT.cpp INCLUDE_PATH

INCLUDE_PATH is how the code includes OUT.h (the schema's path from the
repository root with .h in place of .proto). The schema language is the
subset the records use: messages of optional, required and repeated fields
of the scalar, string, bytes and message types, the standard options packed
and default, and the wp.* options of platform/proto/wire.proto. Anything
else stops the build with the line it is on.
"""

import re
import sys

KINDS = {
    "int32": ("Int32", "int32_t"),
    "int64": ("Int64", "int64_t"),
    "uint32": ("UInt32", "uint32_t"),
    "uint64": ("UInt64", "uint64_t"),
    "sint32": ("SInt32", "int32_t"),
    "sint64": ("SInt64", "int64_t"),
    "bool": ("Bool", "bool"),
    "double": ("Double", "double"),
    "float": ("Float", "float"),
    "fixed32": ("Fixed32", "uint32_t"),
    "fixed64": ("Fixed64", "uint64_t"),
    "sfixed32": ("SFixed32", "int32_t"),
    "sfixed64": ("SFixed64", "int64_t"),
    "string": ("String", "std::string"),
    "bytes": ("Bytes", "KQData"),
}

TOKEN = re.compile(r'\s+|//[^\n]*|/\*.*?\*/|"(?:[^"\\]|\\.)*"|[A-Za-z_][\w.]*|-?[0-9][\w.+-]*|\S', re.S)


class SchemaError(Exception):
    pass


class Field:
    def __init__(self, label, type_, name, number, options, comment, line):
        self.label, self.type, self.name, self.number = label, type_, name, number
        self.options, self.comment, self.line = options, comment, line
        self.cap = name[0].upper() + name[1:]
        self.item = options.get("(wp.item)", name)
        self.item_cap = self.item[0].upper() + self.item[1:]
        if type_ in KINDS:
            self.kind, self.cpp = KINDS[type_]
            if "(wp.cpp_type)" in options or "(wp.enum_name)" in options:
                if type_ != "int32":
                    raise SchemaError(f"line {line}: an enum field travels as int32")
                self.kind = "Enum"
                self.cpp = options.get("(wp.cpp_type)", "int32_t")
        else:
            self.kind, self.cpp = "Message", f"std::shared_ptr<{type_}>"
        self.repeated = label == "repeated"
        self.list_exists = options.get("(wp.list_exists)") == "true"
        if self.list_exists and not self.repeated:
            raise SchemaError(f"line {line}: wp.list_exists is for repeated fields")
        self.scalar = self.kind not in ("String", "Bytes", "Message")

    def flags(self):
        flags = []
        if self.label == "required" and not self.scalar:
            flags.append("WPFieldRequired")
        if self.options.get("packed") == "true":
            flags.append("WPFieldPacked")
        if self.options.get("(wp.merge_replaces)") == "true":
            flags.append("WPFieldMergeReplaces")
        if self.options.get("(wp.shown_when_empty)") == "true":
            flags.append("WPFieldListShownWhenEmpty")
        return " | ".join(flags)

    def member_type(self):
        if self.repeated:
            vector = f"std::vector<{self.cpp}>"
            return f"std::optional<{vector}>" if self.list_exists else vector
        if self.kind == "Message":
            return self.cpp
        if not self.scalar:
            return f"std::optional<{self.cpp}>"
        if self.label == "required":
            return self.cpp
        return f"WPOptional<{self.cpp}>"

    def member_init(self):
        if self.label == "required" and self.scalar and not self.repeated:
            default = self.options.get("default")
            return f" = {self.literal(default)}" if default else "{}"
        return ""

    def literal(self, value):
        if self.kind == "Float" and re.fullmatch(r"-?[0-9.]+(e-?[0-9]+)?", value):
            return value + ("f" if "." in value or "e" in value else ".0f")
        if self.kind == "Enum" and self.cpp != "int32_t":
            return f"{self.cpp}({value})"
        return value

    def accessors(self):
        n, c, t = self.name, self.cap, self.cpp
        if self.repeated:
            return self.list_accessors() + self.enum_accessors()
        if self.kind == "Message":
            return [
                f"bool has{c}() const {{ return _{n} != nullptr; }}",
                f"const {t}& {n}() const {{ return _{n}; }}",
                f"void set{c}({t} v) {{ _{n} = std::move(v); }}",
            ]
        if not self.scalar:
            return [
                f"bool has{c}() const {{ return _{n}.has_value(); }}",
                f"const std::optional<{t}>& {n}() const {{ return _{n}; }}",
                f"void set{c}(std::optional<{t}> v) {{ _{n} = std::move(v); }}",
            ]
        if self.label == "required":
            return [f"{t} {n}() const {{ return _{n}; }}", f"void set{c}({t} v) {{ _{n} = v; }}"]
        default = self.options.get("default")
        getter = f"_{n}.has ? _{n}.value : {t}({self.literal(default)})" if default else f"_{n}.value"
        return [
            f"{t} {n}() const {{ return {getter}; }}",
            f"void set{c}({t} v) {{ _{n}.set(v); }}",
            f"bool has{c}() const {{ return _{n}.has; }}",
            f"void setHas{c}(bool v) {{ _{n}.has = v; }}",
        ] + self.enum_accessors()

    def enum_accessors(self):
        name, value = self.options.get("(wp.enum_name)"), self.options.get("(wp.enum_value)")
        if not (name and value):
            return []
        return [
            f"static std::string {self.name}AsString({self.cpp} v) {{ return {name}(v); }}",
            f"static {self.cpp} StringAs{self.cap}(const std::string& s) {{ return {value}(s); }}",
        ]

    def list_accessors(self):
        n, c, t, i, ic = self.name, self.cap, self.cpp, self.item, self.item_cap
        vector = f"std::vector<{t}>"
        if self.list_exists:
            return [
                f"const {vector}& {n}() const {{",
                f"    static const {vector} none;",
                f"    return _{n} ? *_{n} : none;",
                "}",
                f"void set{c}({vector} v) {{ _{n} = std::move(v); }}",
                f"void clear{c}() {{",
                f"    if (_{n}) _{n}->clear();",
                "}",
                f"void add{ic}({t} v) {{",
                f"    if (!_{n}) _{n}.emplace();",
                f"    _{n}->push_back(std::move(v));",
                "}",
                f"size_t {n}Count() const {{ return _{n} ? _{n}->size() : 0; }}",
                f"{self.element_return()} {i}AtIndex(size_t index) const {{",
                f"    wpCheckIndex(index, {n}Count());",
                f"    return (*_{n})[index];",
                "}",
                f"bool has{c}List() const {{ return _{n}.has_value(); }}",
            ] + self.element_type()
        return [
            f"const {vector}& {n}() const {{ return _{n}; }}",
            f"void set{c}({vector} v) {{ _{n} = std::move(v); }}",
            f"void clear{c}() {{ _{n}.clear(); }}",
            f"void add{ic}({t} v) {{ _{n}.push_back(std::move(v)); }}",
            f"size_t {n}Count() const {{ return _{n}.size(); }}",
            f"{self.element_return()} {i}AtIndex(size_t index) const {{",
            f"    wpCheckIndex(index, _{n}.size());",
            f"    return _{n}[index];",
            "}",
        ] + self.element_type()

    def element_return(self):
        return self.cpp if self.scalar else f"const {self.cpp}&"

    def element_type(self):
        if self.kind == "String":
            return [f"static KQValueKind {self.item}Type() {{ return KQValueKind::String; }}"]
        if self.kind != "Message":
            return []
        return [f"static const KQClass* {self.item}Type() {{ return {self.type}::kqClass(); }}"]

    def row(self, cls):
        args = [str(self.number), f'"{self.options.get("(wp.key)", self.name)}"']
        flags = self.flags()
        enum_name = self.options.get("(wp.enum_name)")
        if flags or enum_name:
            args.append(flags or "WPFieldNoFlags")
        if enum_name:
            args.append(f"&{enum_name}")
        return f"wpField<WPFieldKind::{self.kind}, &{cls}::_{self.name}>({', '.join(args)}),"


class Message:
    def __init__(self, name, comment, line):
        self.name, self.comment, self.line = name, comment, line
        self.fields, self.options = [], {}
        self.declare, self.also = [], []


class Schema:
    def __init__(self):
        self.messages, self.options, self.includes, self.imports = [], {}, [], []
        self.head_comment = []


def unquote(value):
    if value.startswith('"'):
        return bytes(value[1:-1], "utf-8").decode("unicode_escape")
    return value


class Parser:
    def __init__(self, text):
        self.tokens = []  # (kind, text, line)
        line = 1
        for m in TOKEN.finditer(text):
            t = m.group(0)
            if t.startswith("//"):
                self.tokens.append(("comment", t[2:].strip(), line))
            elif not t.isspace() and not t.startswith("/*"):
                self.tokens.append(("token", t, line))
            line += t.count("\n")
        self.pos = 0
        self.last_line = 0
        self.pending = []  # comment lines before the next declaration
        self.pending_line = 0

    def next(self):
        while self.pos < len(self.tokens):
            kind, text, line = self.tokens[self.pos]
            self.pos += 1
            if kind == "token":
                self.last_line = line
                return text, line
            if line == self.last_line:
                continue  # a comment after a declaration on its line
            if self.pending and line > self.pending_line + 1:
                self.pending = []  # a blank line ends a comment block
            self.pending.append(text)
            self.pending_line = line
        return None, None

    def take_comment(self, line):
        comment = self.pending if self.pending and self.pending_line >= line - 1 else []
        self.pending = []
        return comment

    def expect(self, want):
        text, line = self.next()
        if text != want:
            raise SchemaError(f"line {line}: expected '{want}', found '{text}'")
        return line

    def option_value(self):
        text, line = self.next()
        if text is None:
            raise SchemaError("unexpected end of file")
        return unquote(text)

    def option_name(self, first):
        if first == "(":
            name, _ = self.next()
            self.expect(")")
            return f"({name})"
        return first

    def parse(self):
        schema = Schema()
        first_token = True
        while True:
            text, line = self.next()
            if text is None:
                return schema
            if first_token:
                first_token = False
                # The comment above the first declaration heads the header.
                schema.head_comment, self.pending = self.pending, []
            if text == "syntax":
                self.expect("=")
                if self.option_value() != "proto2":
                    raise SchemaError(f"line {line}: a wire schema is proto2")
                self.expect(";")
            elif text == "package":
                self.next()
                self.expect(";")
            elif text == "import":
                schema.imports.append(self.option_value())
                self.expect(";")
            elif text == "option":
                name = self.option_name(self.next()[0])
                self.expect("=")
                value = self.option_value()
                self.expect(";")
                if name == "(wp.include)":
                    schema.includes.append(value)
                else:
                    schema.options[name] = value
            elif text == "message":
                schema.messages.append(self.message(line))
            else:
                raise SchemaError(f"line {line}: '{text}' is not part of a wire schema")

    def message(self, line):
        name, _ = self.next()
        message = Message(name, self.take_comment(line), line)
        self.expect("{")
        while True:
            text, line = self.next()
            if text == "}":
                self.pending = []
                return message
            if text == "option":
                key = self.option_name(self.next()[0])
                self.expect("=")
                value = self.option_value()
                self.expect(";")
                if key == "(wp.declare)":
                    message.declare.append((self.take_comment(line), value))
                elif key == "(wp.also)":
                    message.also.append(value)
                else:
                    message.options[key] = value
                continue
            if text not in ("optional", "required", "repeated"):
                raise SchemaError(f"line {line}: '{text}' where a field label belongs")
            label = text
            comment = self.take_comment(line)
            type_, _ = self.next()
            fname, _ = self.next()
            self.expect("=")
            number, _ = self.next()
            options = {}
            text, _ = self.next()
            if text == "[":
                while True:
                    key = self.option_name(self.next()[0])
                    self.expect("=")
                    options[key] = self.option_value()
                    text, _ = self.next()
                    if text == "]":
                        break
                    if text != ",":
                        raise SchemaError(f"line {line}: expected ',' or ']' in the options")
                text, _ = self.next()
            if text != ";":
                raise SchemaError(f"line {line}: expected ';' after field {fname}")
            message.fields.append(Field(label, type_, fname, int(number), options, comment, line))


def comment_lines(lines, indent=""):
    return [f"{indent}// {l}".rstrip() for l in lines]


def declaration_order(messages):
    """The messages with every message a class body names (a list's element
    type) ahead of the class, in schema order otherwise."""
    by_name = {m.name: m for m in messages}
    done, order = set(), []

    def visit(m, path):
        if m.name in done:
            return
        if m.name in path:
            raise SchemaError(f"line {m.line}: {m.name} holds a list of itself")
        for f in m.fields:
            if f.repeated and f.kind == "Message" and f.type in by_name and f.type != m.name:
                visit(by_name[f.type], path | {m.name})
        done.add(m.name)
        order.append(m)

    for m in messages:
        visit(m, set())
    return order


def header(schema, source):
    out = ["#pragma once", ""]
    if schema.head_comment:
        out += comment_lines(schema.head_comment) + [""]
    out.append(f"// Written from {source} at build time; change that file, not this one.")
    out += ["", "#include <cstdint>", "#include <memory>", "#include <optional>", "#include <string>",
            "#include <vector>", "", '#include "platform/proto/WPGeneratedSupport.h"']
    for imp in schema.imports:
        if imp != "platform/proto/wire.proto":
            out.append(f'#include "{imp[:-len(".proto")]}.h"')
    for inc in schema.includes:
        out.append(f'#include "{inc}"')
    out.append("")
    for m in schema.messages:
        out.append(f"class {m.name};")
    for m in declaration_order(schema.messages):
        base = m.options.get("(wp.base)", "WPCodable")
        bases = "".join(f", public {b}" for b in m.also)
        out.append("")
        out += comment_lines(m.comment)
        out += [f"class {m.name} : public {base}{bases} {{", f"    KQ_CLASS({m.name}, {base})",
                f"    WP_MESSAGE_FACTORIES({m.name})", ""]
        for f in m.fields:
            out += comment_lines(f.comment, "    ")
            out += ["    " + a for a in f.accessors()]
        if m.fields:
            out.append("")
        for comment, declaration in m.declare:
            out += comment_lines(comment, "    ")
            out.append(f"    {declaration}")
        out += ["    const WPFieldTable& fieldTable() const override;", "", "protected:", f"    {m.name}() = default;"]
        if m.fields:
            out += ["", "private:"]
            out += [f"    {f.member_type()} _{f.name}{f.member_init()};" for f in m.fields]
        out.append("};")
        if m.options.get("(wp.ref)") == "true":
            out.append(f"using {m.name}Ref = std::shared_ptr<{m.name}>;")
    if schema.options.get("(wp.read_functions)") == "true":
        out += ["", "// The readers of the messages, for enclosing readers and callers."]
        out += [f"bool {m.name}ReadFrom({m.name}& message, WPDataReader& reader);" for m in schema.messages]
    catalog = schema.options.get("(wp.catalog)")
    if catalog:
        out += ["", "// Every record class of the schema, in its order, each with a factory of an empty record.",
                f"const std::vector<WPRecordClass>& {catalog}();"]
    return "\n".join(out) + "\n"


def source(schema, include_path):
    out = [f'#include "{include_path}"', ""]
    out += [f"KQ_REGISTER_CLASS({m.name})" for m in schema.messages]
    for m in schema.messages:
        out += ["", f"const WPFieldTable& {m.name}::fieldTable() const {{"]
        if m.fields:
            out.append("    static const WPFieldTable table{")
            out += [f"        {f.row(m.name)}" for f in sorted(m.fields, key=lambda f: f.number)]
            out.append("    };")
        else:
            out.append("    static const WPFieldTable table;")
        out += ["    return table;", "}"]
    if schema.options.get("(wp.read_functions)") == "true":
        out.append("")
        out += [f"bool {m.name}ReadFrom({m.name}& message, WPDataReader& reader) {{ return message.readFrom(reader); }}"
                for m in schema.messages]
    catalog = schema.options.get("(wp.catalog)")
    if catalog:
        out += ["", f"const std::vector<WPRecordClass>& {catalog}() {{",
                "    static const std::vector<WPRecordClass> all = {"]
        out += [f'        {{"{m.name}", [] {{ return std::static_pointer_cast<WPCodable>({m.name}::init()); }}}},'
                for m in schema.messages]
        out += ["    };", "    return all;", "}"]
    return "\n".join(out) + "\n"


def check(schema):
    names = {m.name for m in schema.messages}
    for m in schema.messages:
        numbers, fields = set(), set()
        for f in m.fields:
            if f.number in numbers or f.name in fields:
                raise SchemaError(f"line {f.line}: {m.name} has field {f.name} = {f.number} twice")
            numbers.add(f.number)
            fields.add(f.name)
            if f.kind == "Message" and f.type not in names and not schema.imports:
                raise SchemaError(f"line {f.line}: no message {f.type} in the schema")


def write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w") as f:
        f.write(text)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    schema_path, out_h, out_cpp, include_path = argv[1:]
    try:
        with open(schema_path) as f:
            schema = Parser(f.read()).parse()
        check(schema)
        header_text = header(schema, include_path[: -len(".h")] + ".proto")
    except SchemaError as e:
        sys.stderr.write(f"{schema_path}: {e}\n")
        return 1
    write_if_changed(out_h, header_text)
    write_if_changed(out_cpp, source(schema, include_path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
