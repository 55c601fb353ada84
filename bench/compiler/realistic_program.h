/*
 * Builds the source text of a multi-file program in memory and returns it as pairs of path and
 * text, writing nothing to disk. One loop adds a whole module per turn until the running line
 * count reaches the target, and appends that module's driver call to the main text, which joins
 * the list after the loop. Apart from its number, a module differs from the others only in the two
 * lines that reach into the module before it, which the first one lacks. The same target gives the
 * same text on each run, so timings can be compared.
 */
#pragma once
// A program shaped like a real one, over many files: each module file declares interfaces, an
// abstract base class whose virtual methods its subclasses override, generic classes with
// constraints, overloads and a driver that uses the library's collections as locals and calls
// into the module before it. Every module names its methods alike (`measure`, `label`, `scale`,
// `apply`), as real code does: that is what a whole-program analysis meets many times over.
// The main file calls each module's driver once, so that elimination keeps the whole program;
// driver n prints "M<n> <total> <labels>", whose figures bench_program_test works out by hand.
#include <string>
#include <vector>

namespace kelv::bench {

// The part of the path after the last slash has to differ from file to file, because the write
// mode of compile_bench saves each text under that part alone, in one directory.
struct GeneratedFile {
  std::string path;
  std::string text;
};

// The module files, then the main file last; about `targetLines` lines in all.
inline std::vector<GeneratedFile> generateRealisticProgram(int targetLines) {
  std::vector<GeneratedFile> files;
  std::string main = "import System;\nimport App;\n";
  // Starts at 2 for the two import lines of the main text. Whatever is added to a text later must
  // be counted as well, or the total drifts from what the files hold.
  int lines = 2;
  // The target is tested only between modules, so a module is never cut short and the total can
  // pass the target. The first module with its call in main adds 182 lines and each later one 184,
  // which makes 184k for k modules: a target of 10000 gives 55 modules and 10120 lines. A target
  // of 2 or less gives the main file alone, with just its imports.
  for (int m = 0; lines < targetLines; ++m) {
    const std::string n = std::to_string(m);
    std::string out;
    // Counts one line per call, so the text passed in must not hold a line break of its own.
    auto line = [&](const std::string& text) {
      out += text;
      out += '\n';
      ++lines;
    };
    line("import System;");
    line("");
    line("module App.M" + n + " {");
    line("    public interface INamed {");
    line("        string label();");
    line("    }");
    line("");
    line("    public interface IScalable<T : *> {");
    line("        T scale(double factor);");
    line("    }");
    line("");
    line("    // Every shape has a size; what it measures is the subclass's.");
    line("    public abstract class Shape : INamed {");
    line("        protected double mSize;");
    line("        private static int sMade = 0;");
    line("");
    line("        public Shape(double size) {");
    line("            mSize = size;");
    line("            sMade++;");
    line("        }");
    line("");
    line("        public abstract double measure();");
    line("");
    line("        public override string label() {");
    line("            return \"shape\";");
    line("        }");
    line("");
    // Reaches the subclass's measure() through the virtual call, so a class that overrides only
    // measure(), as Circle does, changes this result too: a Circle of size 1 gives 3 + 1 = 4.
    line("        public virtual double apply(double amount) {");
    line("            return measure() + amount;");
    line("        }");
    line("");
    line("        public static int made() {");
    line("            return sMade;");
    line("        }");
    line("    }");
    line("");
    line("    public class Circle : Shape, IScalable<Circle> {");
    line("        public Circle(double radius) {");
    line("            super(radius);");
    line("        }");
    line("");
    line("        public override double measure() {");
    line("            return 3.0 * mSize * mSize;");
    line("        }");
    line("");
    line("        public override string label() {");
    line("            return \"circle\";");
    line("        }");
    line("");
    line("        public override Circle scale(double factor) {");
    line("            return new Circle(mSize * factor);");
    line("        }");
    line("    }");
    line("");
    // Does not override label(), so a square is listed under the base class's "shape".
    line("    public class Square : Shape, IScalable<Square> {");
    line("        public Square(double side) {");
    line("            super(side);");
    line("        }");
    line("");
    line("        public override double measure() {");
    line("            return mSize * mSize;");
    line("        }");
    line("");
    // Replaces the inherited sum by a product. Tile inherits this form, so a Tile of side 2 gives
    // 2 for an amount of 1, whatever its columns.
    line("        public override double apply(double amount) {");
    line("            return mSize * amount;");
    line("        }");
    line("");
    line("        public override Square scale(double factor) {");
    line("            return new Square(mSize * factor);");
    line("        }");
    line("    }");
    line("");
    line("    public class Tile : Square {");
    line("        private int mColumns;");
    line("");
    line("        public Tile(double side, int columns) {");
    line("            super(side);");
    line("            mColumns = columns;");
    line("        }");
    line("");
    line("        public override double measure() {");
    line("            return mSize * mSize * mColumns;");
    line("        }");
    line("");
    line("        public override string label() {");
    line("            return \"tile\" + mColumns.toString();");
    line("        }");
    line("    }");
    line("");
    line("    // Shapes of one kind, measured and labelled together.");
    // The constraint on T is what lets the loops below call measure() and label() on an item.
    line("    public class Group<T : Shape> {");
    line("        private T[] mItems = [];");
    line("");
    line("        public void add(T item) {");
    line("            mItems.push(item);");
    line("        }");
    line("");
    line("        public double measure() {");
    line("            double total = 0.0;");
    line("            foreach (T item in mItems) {");
    line("                total += item.measure();");
    line("            }");
    line("            return total;");
    line("        }");
    line("");
    line("        public string label() {");
    line("            string[] parts = [];");
    line("            foreach (T item in mItems) {");
    line("                parts.push(item.label());");
    line("            }");
    line("            return parts.join(\",\");");
    line("        }");
    line("");
    line("        property int size() {");
    line("            return mItems.length;");
    line("        }");
    line("    }");
    line("");
    line("    // The greatest key offered, by the key's own order.");
    line("    public class Best<K : IComparable<K>> {");
    line("        private K? mBest = null;");
    line("");
    line("        public void offer(K key) {");
    // The null test has to come first, as there is no key to compare with before the first offer.
    // An equal key leaves the held one in place.
    line("            if (mBest == null || ((K) mBest).compare(key) == Comparison.LESS_THAN) {");
    line("                mBest = key;");
    line("            }");
    line("        }");
    line("");
    line("        public K? get() {");
    line("            return mBest;");
    line("        }");
    line("    }");
    line("");
    line("    public class Calc {");
    // The overloads compute different things, so a call bound to the wrong one shows in the
    // driver's output: scale(1) is 2, scale(0.5) is 2.0, scale(2, 3) is 6 and scale("ab") is
    // "abab".
    line("        public static int scale(int value) {");
    line("            return value * 2;");
    line("        }");
    line("");
    line("        public static double scale(double value) {");
    line("            return value * 4.0;");
    line("        }");
    line("");
    line("        public static int scale(int value, int factor) {");
    line("            return value * factor;");
    line("        }");
    line("");
    line("        public static string scale(string text) {");
    line("            return text + text;");
    line("        }");
    line("    }");
    line("");
    line("    public class Driver {");
    line("        public static double total(Shape[] shapes) {");
    line("            double sum = 0.0;");
    line("            foreach (Shape shape in shapes) {");
    line("                sum += shape.apply(1.0);");
    line("            }");
    line("            return sum;");
    line("        }");
    line("");
    line("        public static string run(int seed) {");
    line("            Group<Shape> shapes = new Group<Shape>();");
    line("            shapes.add(new Circle(1.0));");
    line("            shapes.add(new Square(2.0));");
    // The columns run through 1, 2 and 3 as the seed grows, which changes both the measure and the
    // label: seed 4 gives "tile2".
    line("            shapes.add(new Tile(1.0, seed % 3 + 1));");
    line("            System.Dictionary<int> counts = new System.Dictionary<int>();");
    line("            counts[\"scaled\"] = Calc.scale(seed) + Calc.scale(2, 3);");
    line("            System.Queue<string> names = new System.Queue<string>();");
    line("            INamed named = new Circle(1.0).scale(2.0);");
    line("            names.push(named.label());");
    line("            names.push(Calc.scale(\"ab\"));");
    line("            Best<System.String> best = new Best<System.String>();");
    line("            while (!names.isEmpty()) {");
    line("                best.offer((string) names.pop());");
    line("            }");
    line("            Shape[] all = [new Square(3.0), new Tile(2.0, 2)];");
    // For seed 0 the group measures 3 + 4 + 1 = 8, total(all) is 3 + 2 = 5, the double overload
    // gives 2 and the dictionary holds 0 + 6, so the sum is 21.
    line("            double sum = shapes.measure() + total(all) + Calc.scale(0.5) + (counts[\"scaled\"] ?? 0);");
    if (m > 0) {
      // Across files: the module before this one, through its own names.
      const std::string prev = "App.M" + std::to_string(m - 1);
      // Names are qualified because this module has a Shape and a Square of its own. The scaled
      // square measures 9 and the scale call gives 2, so these lines add 11: module 1 comes to 24
      // + 11 = 35.
      line("            " + prev + ".Shape other = new " + prev + ".Square(1.0).scale(3.0);");
      line("            sum += other.measure() + " + prev + ".Calc.scale(1);");
    }
    line("            return \"M" + n +
         " \" + sum.toString() + \" \" + shapes.label() + \" \" + (best.get() ?? \"\");");
    line("        }");
    line("    }");
    line("}");
    files.push_back({"/bench/app/m" + n + ".kelv", std::move(out)});
    main += "Console.log(App.M" + n + ".Driver.run(" + n + "));\n";
    // Counts the driver call just added to the main text, which does not go through `line`.
    ++lines;
  }
  files.push_back({"/bench/app/main.kelv", std::move(main)});
  return files;
}

}  // namespace kelv::bench
