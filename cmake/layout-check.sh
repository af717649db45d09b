#!/bin/sh
# The layout check of one example's pictures (platform/ui/UXLayoutCheck.h),
# read from the view trees its example-check.sh run kept: every finding is
# printed with its picture; the check fails on any, and when the example
# kept no picture at all. An example listed in picture-check-pending.txt
# beside this script has its findings of the picture rules (ink, empty
# content, covered pages, placeholder images, blank pages, content with no
# room, headers without their title, controls cut by the window's edge, fields
# without a title, pages titled as their back button) and of the mended
# geometry (laid out of sight, under a bar at rest) printed as warnings until its app mends them and
# the line goes. A text shown that is a key of one of the tree's string tables
# (rule 14) fails every example, listed or not.
#   layout-check.sh <build folder> <pictures folder> <example>
set -u
build=$1 pictures=$2 example=$3
trees=$(find "$pictures" -name '*.tree.txt' 2>/dev/null | sort)
if [ -z "$trees" ]; then
  echo "layout-check: $example kept no picture with its view tree in $pictures (did example:$example pass?)" >&2
  exit 1
fi
warn=""
pending=$(dirname "$0")/picture-check-pending.txt
if grep -qxF "$example" "$pending" 2>/dev/null; then
  warn="--warn 5,6,7,8,9,10,11,12,13,15,16,17"
fi
# shellcheck disable=SC2086
"$build/platform/tools/layout-check" $warn --tables "$(dirname "$0")/.." $trees
status=$?
[ "$status" -eq 0 ] || echo "layout-check: $example: pictures with layout faults above (the pictures: $pictures)" >&2
exit "$status"
