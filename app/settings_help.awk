# Writes the README's table of settings as a C++ header for the programs' --help: each variable
# with its meaning, then its values, wrapped at 79 columns under the meaning, Markdown removed,
# so that the table is written once.
#
#   awk -v out=HEADER -f settings_help.awk README.md

BEGIN { Indent = "                    "; Width = 79 }

/^## / { inside = ($0 == "## Settings"); next }
/^### / { inside = 0 }
inside && /^\| `/ {
  n = split($0, cell, / *\| */)
  # cell[1] is empty (before the first bar); then variable, values, meaning.
  text = text entry(plain(cell[2]), plain(cell[4]), plain(cell[3]))
  ++rows
}

END {
  if (rows == 0) {
    print "settings_help.awk: no table under \"## Settings\"" > "/dev/stderr"
    exit 1
  }
  print "// Made from the README's table of settings by app/settings_help.awk: edit it there." > out
  print "#pragma once" > out
  print "" > out
  print "inline constexpr const char* SettingsHelp =" > out
  n = split(text, lines, "\n")
  for (i = 1; i < n; ++i) {
    gsub(/\\/, "\\\\", lines[i])
    gsub(/"/, "\\\"", lines[i])
    print "    \"" lines[i] "\\n\"" (i == n - 1 ? ";" : "") > out
  }
}

# A cell without its Markdown: code and bold as plain text, links as their text.
function plain(s) {
  gsub(/`/, "", s)
  gsub(/\*\*/, "", s)
  while (match(s, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(s, RSTART + 1, RLENGTH - 1)
    sub(/\]\(.*/, "", link)
    s = substr(s, 1, RSTART - 1) link substr(s, RSTART + RLENGTH)
  }
  return s
}

# "  NAME  meaning", then "values: ..." below the meaning; a name too long for the column has
# the meaning on the line below it.
function entry(name, meaning, values,    head) {
  head = "  " name
  if (length(head) + 2 > length(Indent))
    return head "\n" wrap(Indent, meaning) wrap(Indent, "values: " values)
  while (length(head) < length(Indent)) head = head " "
  return wrap(head, meaning) wrap(Indent, "values: " values)
}

# The words after the first line's start, in lines of at most Width columns indented as Indent.
function wrap(first, words,    w, k, line, out) {
  k = split(words, w, " ")
  line = first
  out = ""
  for (i2 = 1; i2 <= k; ++i2) {
    if (length(line) > length(Indent) && length(line) + 1 + length(w[i2]) > Width) {
      out = out line "\n"
      line = Indent
    }
    line = line (line ~ / $/ ? "" : " ") w[i2]
  }
  return out line "\n"
}
