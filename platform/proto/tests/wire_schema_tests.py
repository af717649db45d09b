#!/usr/bin/env python3
"""The wire-schema generator: what it refuses, and the accessors a field's
label and options give. The encodings themselves are the protocols' tests."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), "..", "wire_schema.py")


def generate(text):
    with tempfile.TemporaryDirectory() as folder:
        schema = os.path.join(folder, "S.proto")
        with open(schema, "w") as f:
            f.write(text)
        out_h, out_cpp = os.path.join(folder, "S.h"), os.path.join(folder, "S.wire.cpp")
        run = subprocess.run([sys.executable, TOOL, schema, out_h, out_cpp, "x/S.h"], capture_output=True, text=True)
        if run.returncode != 0:
            return run.returncode, run.stderr, ""
        with open(out_h) as h, open(out_cpp) as c:
            return 0, h.read(), c.read()


class WireSchemaTest(unittest.TestCase):
    def test_refuses_what_is_outside_the_subset_with_its_line(self):
        cases = [
            ('syntax = "proto3";\nmessage A {}\n', "line 1: a wire schema is proto2"),
            ('syntax = "proto2";\nmessage A {\n  int32 x = 1;\n}\n', "line 3: 'int32' where a field label belongs"),
            ('syntax = "proto2";\nmessage A {\n  optional int32 x = 1;\n  optional int32 y = 1;\n}\n',
             "line 4: A has field y = 1 twice"),
            ('syntax = "proto2";\nenum E { V = 0; }\n', "line 2: 'enum' is not part of a wire schema"),
            ('syntax = "proto2";\nmessage A {\n  optional B b = 1;\n}\n', "line 3: no message B in the schema"),
            ('syntax = "proto2";\nmessage A {\n  repeated B b = 1;\n}\nmessage B {\n  repeated A a = 1;\n}\n',
             "holds a list of itself"),
            ('syntax = "proto2";\nmessage A {\n  optional string s = 1 [(wp.list_exists) = true];\n}\n',
             "line 3: wp.list_exists is for repeated fields"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                status, error, _ = generate(text)
                self.assertEqual(status, 1)
                self.assertIn(message, error)

    def test_labels_and_options_give_the_members_and_rows(self):
        status, header, source = generate('''syntax = "proto2";
// A record.
message R {
  option (wp.base) = "WPRequest";
  required int32 count = 1;
  optional bool on = 2 [default = true];
  required string name = 3;
  repeated float points = 4 [packed = true, (wp.item) = "point", (wp.key) = "point"];
  repeated string tags = 5 [(wp.list_exists) = true, (wp.shown_when_empty) = true];
  optional R inner = 6;
}
''')
        self.assertEqual(status, 0)
        for line in [
            "// A record.",
            "class R : public WPRequest {",
            "int32_t _count{};",
            "bool on() const { return _on.has ? _on.value : bool(true); }",
            "std::optional<std::string> _name;",
            "float pointAtIndex(size_t index) const {",
            "void addPoint(float v)",
            "std::optional<std::vector<std::string>> _tags;",
            "bool hasTagsList() const",
            "std::shared_ptr<R> _inner;",
        ]:
            self.assertIn(line, header)
        for row in [
            'wpField<WPFieldKind::Int32, &R::_count>(1, "count"),',
            'wpField<WPFieldKind::String, &R::_name>(3, "name", WPFieldRequired),',
            'wpField<WPFieldKind::Float, &R::_points>(4, "point", WPFieldPacked),',
            'wpField<WPFieldKind::String, &R::_tags>(5, "tags", WPFieldListShownWhenEmpty),',
        ]:
            self.assertIn(row, source)


if __name__ == "__main__":
    unittest.main()
