# Renders a manual page: copies an mdoc template and replaces each of its directive lines with
# text taken from where that text is kept, so the manual never holds a second hand-written copy:
#
#   .\" @section FILE|HEADING|COLUMNS   the Markdown section under "## HEADING" of FILE (its
#                                       subsections included), tables cut to COLUMNS if given
#   .\" @table FILE|HEADING|COLUMNS     only the first table of that section
#   .\" @help FILE|PARTS                a command's --help text saved in FILE; PARTS lists which
#                                       of usage, description, options, exits to render
#
# A section's FILE is relative to the variable src, a --help FILE to the variable help; COLUMNS
# is a comma-separated list of column headings. Markdown in: paragraphs, "- " lists, ``` blocks, tables, `code`, **bold**,
# [links](...); images and comments (<!-- ... -->) are left out.
#
#   awk -v src=SOURCE_DIR -v help=HELP_DIR -f render.awk TEMPLATE > PAGE

BEGIN {
  FS = "\n"
  # Folders that only the source tree has: a path in them names nothing on an installed system.
  SourceTree = "^(app|bench|docs|fuzz|man|packaging|scripts|tests|tools|web)/"
}

/^\.\\" @(section|table|help) / {
  kind = $0
  sub(/^\.\\" @/, "", kind)
  arguments = kind
  sub(/ .*/, "", kind)
  sub(/^[a-z]+ /, "", arguments)
  n = split(arguments, part, "|")
  if (kind == "help") helpText(help "/" part[1], part[2])
  else section(src "/" part[1], part[2], n > 2 ? part[3] : "", kind == "table")
  next
}

{ print }

# --- Markdown ---------------------------------------------------------------------------------

# The section under "## heading" in file, up to the next "## " or "# " heading (a "#" line in
# a ``` block is no heading).
function section(file, heading, columns, tableOnly,    line, inside, fenced, count, lines) {
  inside = 0
  fenced = 0
  count = 0
  while ((getline line < file) > 0) {
    if (line ~ /^```/) fenced = !fenced
    if (inside && !fenced && line ~ /^##? /) break
    if (!inside && line == "## " heading) {
      inside = 1
      continue
    }
    if (inside) lines[++count] = line
  }
  close(file)
  if (!inside) fail("no section \"" heading "\" in " file)
  markdown(lines, count, columns, tableOnly)
}

# Markdown lines into mdoc: blocks one after another, a paragraph break between them.
function markdown(lines, count, columns, tableOnly,    i, j, text, first, cells) {
  first = 1
  i = 1
  while (i <= count) {
    if (lines[i] ~ /^[ \t]*$/ || lines[i] ~ /^!\[/ || lines[i] ~ /^<!--.*-->$/) { ++i; continue }
    if (tableOnly && lines[i] !~ /^\|/) { ++i; continue }
    if (lines[i] ~ /^### /) {
      text = lines[i]
      sub(/^### /, "", text)
      print ".Ss " inline(text)
      first = 1
      ++i
      continue
    }
    # A list and a display make their own space before them.
    if (!first && lines[i] !~ /^(- |```)/) print ".Pp"
    first = 0
    if (lines[i] ~ /^```/) {
      print ".Bd -literal -offset indent"
      for (++i; i <= count && lines[i] !~ /^```/; ++i) print literal(lines[i])
      print ".Ed"
      ++i
    } else if (lines[i] ~ /^\|/) {
      for (j = i; j <= count && lines[j] ~ /^\|/; ++j) cells[j - i + 1] = lines[j]
      table(cells, j - i, columns)
      i = j
      if (tableOnly) return
    } else if (lines[i] ~ /^- /) {
      print ".Bl -bullet"
      while (i <= count && lines[i] ~ /^- /) {
        text = lines[i]
        sub(/^- /, "", text)
        for (++i; i <= count && lines[i] ~ /^  /; ++i) text = text " " lines[i]
        print ".It"
        paragraph(inline(text))
      }
      print ".El"
    } else {
      text = lines[i]
      for (++i; i <= count && lines[i] !~ /^[ \t]*$/ && lines[i] !~ /^(```|\||- |#)/; ++i)
        text = text " " lines[i]
      paragraph(inline(text))
    }
  }
}

# A Markdown table as a tbl(7) table, headings in bold; with columns, only those columns in
# that order.
function table(rows, count, columns,    heads, n, keep, k, wanted, w, r, cells, c, line, format,
               heading, widest) {
  n = splitRow(rows[1], heads)
  if (columns == "") {
    k = n
    for (c = 1; c <= n; ++c) keep[c] = c
  } else {
    k = split(columns, wanted, ",")
    for (w = 1; w <= k; ++w) {
      keep[w] = 0
      for (c = 1; c <= n; ++c) if (heads[c] == wanted[w]) keep[w] = c
      if (!keep[w]) fail("no column \"" wanted[w] "\" in the table headed " rows[1])
    }
  }
  # Short columns as wide as their text, the others sharing the rest of the line.
  for (w = 1; w <= k; ++w) widest[w] = length(heads[keep[w]])
  for (r = 3; r <= count; ++r) {
    splitRow(rows[r], cells)
    for (w = 1; w <= k; ++w)
      if (length(cells[keep[w]]) > widest[w]) widest[w] = length(cells[keep[w]])
  }
  print ".TS"
  heading = ""
  format = ""
  for (w = 1; w <= k; ++w) {
    heading = heading (w > 1 ? " " : "") "lb"
    format = format (w > 1 ? " " : "") (widest[w] > 24 ? "lx" : "l")
  }
  print heading
  print format "."
  for (r = 1; r <= count; ++r) {
    if (r == 2) continue
    splitRow(rows[r], cells)
    line = ""
    for (w = 1; w <= k; ++w) {
      if (w > 1) line = line "\t"
      printf "%s", line "T{\n"
      paragraph(inline(cells[keep[w]]))
      line = "T}"
    }
    print line
  }
  print ".TE"
}

# The cells of a table row "| a | b |" into cells[1..n]; gives n.
function splitRow(row, cells,    n, i, parts) {
  sub(/^\| */, "", row)
  sub(/ *\|? *$/, "", row)
  n = split(row, parts, / *\| */)
  for (i = 1; i <= n; ++i) cells[i] = parts[i]
  return n
}

# Inline Markdown into roff: code and bold in bold, links as their text, comments (the marks of
# figures a script rewrites) left out, backslashes escaped. The page is read on an installed
# system: an object under data/ is named in the installed folder, and a link to a file or a path
# of the source tree says that it is there.
function inline(text,    out, isCode, code, target) {
  gsub(/\\/, "\\e", text)
  gsub(/!\[[^]]*\]\([^)]*\)/, "", text)
  gsub(/<!--[^>]*-->/, "", text)
  while (match(text, /\[[^]]*\]\([^)]*\)/)) {
    code = substr(text, RSTART + 1, RLENGTH - 1)
    target = code
    sub(/\]\(.*/, "", code)
    sub(/^[^]]*\]\(/, "", target)
    if (target !~ /^([a-z]+:|#)/) code = code " (in the source tree)"
    text = substr(text, 1, RSTART - 1) code substr(text, RSTART + RLENGTH)
  }
  out = ""
  while (match(text, /`[^`]*`|\*\*[^*]*\*\*/)) {
    code = substr(text, RSTART, RLENGTH)
    isCode = code ~ /^`/
    code = isCode ? substr(code, 2, length(code) - 2) : substr(code, 3, length(code) - 4)
    code = " " code
    gsub(/ data\//, " @FACETOR_DATA_DIR@/", code)
    code = substr(code, 2)
    out = out substr(text, 1, RSTART - 1) "\\fB" code "\\fR"
    if (isCode && code ~ SourceTree) out = out " (in the source tree)"
    text = substr(text, RSTART + RLENGTH)
  }
  return out text
}

# Running text: one sentence a line, as roff wants it, each wrapped at 80 columns.
function paragraph(text,    sentence, at) {
  gsub(/[ \t]+/, " ", text)
  sub(/^ /, "", text)
  sub(/ $/, "", text)
  while (match(text, /[.!?](\\fR)?\)? [A-Z]/)) {
    at = RSTART + RLENGTH - 2
    wrap(substr(text, 1, at - 1))
    text = substr(text, at + 1)
  }
  if (text != "") wrap(text)
}

# One sentence as lines of at most 80 columns where its words allow.
function wrap(text,    line, words, n, i) {
  n = split(text, words, " ")
  line = ""
  for (i = 1; i <= n; ++i) {
    if (line != "" && length(line) + 1 + length(words[i]) > 80) {
      print textLine(line)
      line = ""
    }
    line = line (line == "" ? "" : " ") words[i]
  }
  if (line != "") print textLine(line)
}

# A line of running text: never taken for a request, never ending in blanks.
function textLine(text) {
  sub(/[ \t]+$/, "", text)
  if (text ~ /^[.']/) text = "\\&" text
  return text
}

# A line of a literal display: backslashes escaped, never taken for a request. The README's
# examples name the package's folder of the objects: the page names the one it is installed with.
function literal(text) {
  gsub(/\\/, "\\e", text)
  gsub(/\/usr\/share\/facetor/, "@FACETOR_DATA_DIR@", text)
  return textLine(text)
}

# --- --help text ------------------------------------------------------------------------------

# A command's --help text: "Usage: ..." and a description, then a list headed "Options:" or
# "Commands:" with entries "  NAME   meaning" continued on deeper-indented lines, then
# "Exit codes: ..." and what follows it.
function helpText(file, parts,    line, state, text, usage, description, exits, n, names,
                  meanings, i) {
  state = "start"
  n = 0
  while ((getline line < file) > 0) {
    if (line ~ /^Usage: /) { usage = substr(line, 8); state = "description"; continue }
    if (line ~ /^[A-Z][a-z]+:$/) { state = "list"; continue }
    if (line ~ /^Exit codes: /) state = "exits"
    if (line ~ /^[ \t]*$/) continue
    if (state == "description") description = description " " line
    else if (state == "exits") exits = exits " " line
    else if (state == "list") {
      text = line
      sub(/^ +/, "", text)
      if (line ~ /^  [^ ]/) {
        names[++n] = text
        sub(/  +.*/, "", names[n])
        text = substr(text, length(names[n]) + 1)
      }
      meanings[n] = meanings[n] " " text
    }
  }
  close(file)
  if (usage == "") fail("no usage line in " file)
  if (parts ~ /usage/) print ".Dl " usage
  if (parts ~ /description/ && description != "") {
    if (parts ~ /usage/) print ".Pp"
    paragraph(inline(description))
  }
  if (parts ~ /options/ && n > 0) {
    print ".Bl -tag -width Ds"
    for (i = 1; i <= n; ++i) {
      print ".It \\fB" names[i] "\\fR"
      paragraph(inline(meanings[i]))
    }
    print ".El"
  }
  if (parts ~ /exits/ && exits != "") {
    if (parts !~ /^exits$/) print ".Pp"
    paragraph(inline(exits))
  }
}

function fail(message) {
  print "render.awk: " message > "/dev/stderr"
  exit 1
}
