# Sourced by the scripts that set up an ini file the programs also write.
#
# replace_ini_section FILE SECTION: the file without any section of that
# name (its header compared as the programs read it: any letter case,
# blanks around the name, any line ends), followed by the section made of
# the lines on standard input. The lines added end as the file's first line
# does (a line feed in a new file).
replace_ini_section() {
  local file=$1 section=$2 eol=$'\n'
  touch "$file"
  if head -n 1 "$file" | grep -q $'\r$'; then eol=$'\r\n'; fi
  # A last line without its end would join the header.
  if [ -s "$file" ] && [ -n "$(tail -c 1 "$file")" ]; then printf '%s' "$eol" >>"$file"; fi
  awk -v want="$section" '
    BEGIN { skip = 0; want = tolower(want) }
    {
      line = $0
      sub(/\r$/, "", line)
      if (line ~ /^[ \t]*\[/) {
        name = line
        sub(/^[ \t]*\[[ \t]*/, "", name)
        sub(/[ \t]*\].*$/, "", name)
        skip = (tolower(name) == want)
      }
    }
    !skip' "$file" >"$file.new"
  {
    printf '[%s]%s' "$section" "$eol"
    while IFS= read -r line; do printf '%s%s' "$line" "$eol"; done
  } >>"$file.new"
  mv "$file.new" "$file"
}
