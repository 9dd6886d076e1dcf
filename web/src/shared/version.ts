// The application's version, shared by the main interface and the splash page.
export const appVersion = "0.1.6";
export const productName = "Eluvora";
