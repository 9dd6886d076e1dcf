// Tailwind's base styles reset `*, ::before, ::after` in one rule. A rule that reaches the ::before
// and ::after of every element makes WebKit work out both pseudo-elements' styles for every element
// at every style change, though almost none of them has content: new rows in a list took three
// times as long to style as without it. The reset is kept for the pseudo-elements the interface
// makes with Tailwind's before: and after: variants, the only ones that rely on it (the others keep
// their browser defaults: no margin, padding or border).

/** A rule's selector list with every bare `::before` and `::after` (one that stands for every
 *  element's pseudo-element) narrowed to the elements that carry a before: or after: class. */
export function narrowPseudoElementReset(selectors: readonly string[]): string[] {
  return selectors.map((selector) => {
    const bare = /^\*?::?(before|after)$/.exec(selector.trim());
    return bare ? `:where([class*="${bare[1]}:"])::${bare[1]}` : selector;
  });
}

/** The PostCSS plugin that narrows those rules in the built styles. */
export function pseudoElementReset() {
  return {
    postcssPlugin: "eluvora-pseudo-element-reset",
    Rule(rule: { selectors: string[] }) {
      const narrowed = narrowPseudoElementReset(rule.selectors);
      if (narrowed.some((selector, index) => selector !== rule.selectors[index])) rule.selectors = narrowed;
    },
  };
}
