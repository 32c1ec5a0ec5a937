"""Every command the README gives a player (its code blocks and `quoted` commands up to the
"Develop" heading) runs a program that is there: a script of the tree, executable; a program of
the game directory; what the package installs (the launcher in /usr/games); or a command on PATH.
Each option given to the game or to the launcher is one that it names in its usage or help. The
README's first command is ./play.sh and its Develop section's is ./test.sh, which CI runs.
No display is needed: the game prints its usage and the launcher its help before either opens one.
Usage: readme_commands_test.py SOURCE_DIR BUILD_DIR"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

source, build = (os.path.abspath(a) for a in sys.argv[1:3])
game_dir = os.path.join(build, "game")
failures = []
quiet = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

with open(os.path.join(source, "README.md")) as f:
    readme = f.read().split("\n")
develop = [i for i, line in enumerate(readme) if line == "## Develop"]
if len(develop) != 1:
    sys.exit("README.md: %d headings \"## Develop\", where the player's part ends" % len(develop))
player = readme[:develop[0]]

# A program's word: a name or a path of names (no trailing slash, no `:`, `=` or brackets).
PROGRAM = re.compile(r"^(\.{1,2}/|/)?[A-Za-z0-9][A-Za-z0-9_.+-]*(/[A-Za-z0-9_.+-]+)*$")
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")
SUBSTITUTION = re.compile(r"\$\(([^()]*)\)")
BIN_DIRS = ("/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin",
            "/usr/games")


def reads_as_command(text):
    """A program's word first (after any assignments), and not a setting's name before its `=`;
    or assignments alone that run a command, `deb=$(...)`."""
    words = SUBSTITUTION.sub("X", text).split()
    while words and ASSIGNMENT.match(words[0]):
        words.pop(0)
    if not words:
        return SUBSTITUTION.search(text) is not None
    return bool(PROGRAM.match(words[0])) and (len(words) < 2 or words[1] != "=")


def code_blocks(lines):
    """Which lines are in the indented code blocks: None for prose, else the block's indent. A
    blank line leaves a block open; an indented line after prose goes on that prose."""
    depth, block = [], None
    for n, line in enumerate(lines):
        if not line.strip():
            depth.append(None)
        elif line.startswith("    ") and (block is not None or n == 0 or not lines[n - 1].strip()):
            block = block if block is not None else len(line) - len(line.lstrip())
            depth.append(block)
        else:
            block = None
            depth.append(None)
    return depth


def code_lines(lines):
    """(line number, text) of each command line of the indented code blocks, with what an option
    table says after two spaces cut off and its deeper-indented continuation lines left out."""
    out = []
    for n, (line, block) in enumerate(zip(lines, code_blocks(lines)), 1):
        if block is not None and len(line) - len(line.lstrip()) == block:
            text = re.split(r"\s{2,}", line.strip())[0]
            if reads_as_command(text):
                out.append((n, text))
    return out


def quoted(lines):
    """(line number, text) of each `quoted` span of the prose that reads as a command: a program's
    word and more after it, or a lone ./program or program in a folder of PATH. A span may run
    on from one line to the next."""
    prose = "\n".join("" if block is not None else line
                      for line, block in zip(lines, code_blocks(lines)))
    out = []
    for m in re.finditer(r"`([^`]+)`", prose):
        span = " ".join(m.group(1).split())
        words = span.split()
        if reads_as_command(span) and (len(words) > 1 or words[0].startswith("./") or
                                       os.path.dirname(words[0]) in BIN_DIRS):
            out.append((prose.count("\n", 0, m.start()) + 1, span))
    return out


def simple_commands(text):
    """The simple commands of a command line: those inside $(...) first, then those between
    &&, ||, | and ;, each as its words without the assignments in front."""
    found = [c for part in SUBSTITUTION.findall(text) for c in simple_commands(part)]
    for part in re.split(r"&&|\|\||\||;", SUBSTITUTION.sub("X", text)):
        words = shlex.split(part)
        while words and ASSIGNMENT.match(words[0]):
            words.pop(0)
        if words and words[0] == "sudo":  # "or with sudo in front": the command after it counts
            words.pop(0)
        if words:
            found.append(words)
    return found


with tempfile.TemporaryDirectory(prefix="worm-readme-") as stage:
    # What the package holds, laid out under its own prefix as cpack lays it out.
    subprocess.run(["cmake", "--install", build, "--prefix", os.path.join(stage, "usr")],
                   check=True, stdout=subprocess.DEVNULL)
    game_program = os.path.realpath(os.path.join(game_dir, "worm"))
    installed_game = os.path.join(stage, "usr/lib/games/worm/worm")
    launcher = os.path.join(stage, "usr/games/worm-arcade")

    def accepted(program):
        """The options a program names in what it prints for --help (the game has no help of its
        own: an option it does not know gets its usage line)."""
        done = subprocess.run([program, "--help"], capture_output=True, text=True, env=quiet,
                              timeout=30)
        return set(re.findall(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)", done.stdout + done.stderr))

    options = {os.path.realpath(p): accepted(p) for p in (game_program, installed_game, launcher)}

    def in_tree(path):
        """The README's build/ is the build folder this test runs in."""
        rel = os.path.relpath(path, source)
        if rel == "build" or rel.startswith("build" + os.sep):
            return os.path.join(build, rel[len("build") + 1:])
        return path

    def find(program, cwd):
        """The file a command's first word runs, or "cd"; None when there is none."""
        if program == "cd":
            return program
        if program.startswith("/"):
            places = [os.path.join(stage, program.lstrip("/")), program]
        elif "/" in program:
            places = [in_tree(os.path.normpath(os.path.join(cwd, program)))]
            if cwd == source:  # ./worm and ./reset are run in the game directory
                places.append(os.path.normpath(os.path.join(game_dir, program)))
        else:
            places = [os.path.join(stage, "usr/games", program), shutil.which(program) or ""]
        for place in places:
            if os.path.isfile(place) and os.access(place, os.X_OK):
                return place
        return None

    commands = code_lines(player) + quoted(player)
    seen = []
    for n, text in commands:
        where = "README.md:%d: %s" % (n, text)
        cwd = source
        for words in simple_commands(text):
            program = find(words[0], cwd)
            if program is None:
                failures.append("%s: no program %s (not in the tree, the game directory, the "
                                "package or PATH)" % (where, words[0]))
                continue
            seen.append(words[0])
            if program == "cd":
                to = in_tree(os.path.normpath(os.path.join(cwd, words[1])))
                if not os.path.isdir(to):
                    failures.append("%s: no folder %s" % (where, words[1]))
                cwd = os.path.normpath(os.path.join(cwd, words[1]))
                continue
            names = options.get(os.path.realpath(program))
            if names is None:
                continue
            for word in words[1:]:
                if re.match(r"^--?[A-Za-z]", word) and word.split("=")[0] not in names:
                    failures.append("%s: %s takes no option %s" % (where, words[0], word))

    code = code_lines(readme)
    if not code or code[0][1] != "./play.sh":
        failures.append("the README's first command is %r, not ./play.sh" % (code[:1],))
    in_develop = [t for n, t in code if n > develop[0]]
    if in_develop[:1] != ["./test.sh"]:
        failures.append("the README's Develop section gives %r, not ./test.sh" % in_develop[:1])
    with open(os.path.join(source, ".ci", "run")) as f:
        if "./test.sh" not in f.read().split():
            failures.append(".ci/run does not run the README's ./test.sh")

if failures:
    sys.exit("\n".join(failures))
print("README.md: %d command lines for players, their programs there: %s"
      % (len(commands), " ".join(sorted(set(seen)))))
